// A control that takes the pointer: buttons, toggles, sliders, input fields. The UI
// system presses the topmost live control under a press, drags it while held and
// releases it; a release over the same control is a click. Not interactable: the
// control ignores all of it and is drawn dimmed.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Tracked.h"

namespace engine {

class Selectable : public Component {
public:
    Tracked<bool> interactable = true;
    Tracked<Color> pressedTint = Color{0.8f, 0.8f, 0.8f, 1};
    Tracked<Color> disabledTint = Color{0.85f, 0.85f, 0.85f, 0.45f};  // faded, so a switched-off control reads as such

    bool pressed() const { return mPressed; }

    // Pointer positions are screen pixels (y down).
    virtual void OnPointerDown(Vec2 /*pixel*/) {}
    virtual void OnDrag(Vec2 /*pixel*/) {}
    virtual void OnPointerUp(Vec2 /*pixel*/) {}
    virtual void OnClick() {}

private:
    friend class UiSystem;
    // A pressed control is drawn tinted.
    void SetPressed(bool pressed) {
        if (pressed != mPressed) MarkSceneChanged();
        mPressed = pressed;
    }
    bool mPressed = false;
};

}  // namespace engine
