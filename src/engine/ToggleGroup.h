// Keeps at most one of its toggles on (exactly one unless allowSwitchOff, once one has
// been switched on). Toggles join by Toggle::SetGroup and leave when destroyed; a group
// destroyed first sets its toggles free.
#pragma once

#include <vector>

#include "engine/Component.h"

namespace engine {

class Toggle;

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    // Called by a toggle that was switched on: every other toggle of the group goes off.
    void NotifyToggleOn(Toggle* toggle);
    void Register(Toggle* toggle);
    void Unregister(Toggle* toggle);
    bool AnyTogglesOn() const;
    const std::vector<Toggle*>& toggles() const { return mToggles; }
    // The toggle that is on, or nullptr.
    Toggle* ActiveToggle() const;

    void OnDestroy() override;

private:
    std::vector<Toggle*> mToggles;
};

}  // namespace engine
