/*
 * Keeps a list of toggles it does not own, in joining order. Which one is on is not stored but
 * found by scanning the list.
 */
#include "engine/ToggleGroup.h"

#include <algorithm>

#include "engine/Toggle.h"

namespace engine {

void ToggleGroup::NotifyToggleOn(Toggle* toggle) {
    // A listener may regroup toggles while we switch them off: walk a copy.
    std::vector<Toggle*> others = mToggles;
    for (Toggle* t : others)
        if (t != toggle && t->isOn() && std::find(mToggles.begin(), mToggles.end(), t) != mToggles.end()) t->SetIsOn(false);
}

void ToggleGroup::Register(Toggle* toggle) {
    // Null or an already listed toggle is ignored, so a member appears once.
    if (toggle && std::find(mToggles.begin(), mToggles.end(), toggle) == mToggles.end()) mToggles.push_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) { std::erase(mToggles, toggle); }

bool ToggleGroup::AnyTogglesOn() const { return ActiveToggle() != nullptr; }

Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* t : mToggles)
        if (t->isOn()) return t;
    return nullptr;
}

void ToggleGroup::OnDestroy() {
    std::vector<Toggle*> members = mToggles;
    // Walks the copy, so an Unregister during SetGroup cannot invalidate this loop.
    for (Toggle* t : members) t->SetGroup(nullptr);
    mToggles.clear();
}

}  // namespace engine
