#include "engine/Toggle.h"

#include "engine/ToggleGroup.h"
#include "engine/Widgets.h"

namespace engine {

void Toggle::SetIsOn(bool on, bool notify) {
    if (mIsOn == on) {
        UpdateGraphic();
        return;
    }
    // The group's only choice stays on unless the group allows none.
    if (!on && mGroup && !mGroup->allowSwitchOff && !OtherOnInGroup()) return;
    mIsOn = on;
    // The others go off (and tell their listeners) before this one tells its own.
    if (on && mGroup) mGroup->NotifyToggleOn(this);
    UpdateGraphic();
    if (!notify) return;
    auto listeners = onValueChanged;  // a listener may rebind the toggle
    for (auto& f : listeners) f(mIsOn);
}

bool Toggle::OtherOnInGroup() const {
    for (const Toggle* t : mGroup->toggles())
        if (t != this && t->isOn()) return true;
    return false;
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (mGroup == group) return;
    if (mGroup) mGroup->Unregister(this);
    mGroup = group;
    if (!mGroup) return;
    mGroup->Register(this);
    if (mIsOn) mGroup->NotifyToggleOn(this);
}

void Toggle::OnClick() {
    if (!interactable || !isActiveAndEnabled()) return;
    if (mIsOn && mGroup && !mGroup->allowSwitchOff) return;
    SetIsOn(!mIsOn);
}

void Toggle::OnEnable() { UpdateGraphic(); }

void Toggle::OnDestroy() { SetGroup(nullptr); }

void Toggle::UpdateGraphic() {
    if (graphic && graphic->enabled() != mIsOn) graphic->SetEnabled(mIsOn);
}

}  // namespace engine
