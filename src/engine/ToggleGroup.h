// Keeps at most one of its toggles on (exactly one unless allowSwitchOff).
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

private:
    std::vector<Toggle*> mToggles;
};

}  // namespace engine
