// An on/off switch. A click flips it (inside a group that allows no empty choice, a
// click on the one that is on keeps it on). `graphic` is shown while on. Listeners hear
// every change of value, from a click or from SetIsOn with notify.
#pragma once

#include <functional>
#include <vector>

#include "engine/Selectable.h"

namespace engine {

class Graphic;
class ToggleGroup;

class Toggle : public Selectable {
public:
    bool isOn() const { return mIsOn; }
    void SetIsOn(bool on, bool notify = true);
    void SetGroup(ToggleGroup* group);
    ToggleGroup* group() const { return mGroup; }

    Graphic* graphic = nullptr;  // the check mark
    std::vector<std::function<void(bool)>> onValueChanged;

    void OnClick() override;
    void OnEnable() override;
    void OnDestroy() override;
    // Keeps `graphic` in step even when it was attached after the value was set.
    bool WantsUpdate() const override { return true; }
    void LateUpdate() override { UpdateGraphic(); }

private:
    void UpdateGraphic();
    bool OtherOnInGroup() const;
    bool mIsOn = false;
    ToggleGroup* mGroup = nullptr;
};

}  // namespace engine
