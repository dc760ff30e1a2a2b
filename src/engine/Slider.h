// A horizontal slider from minValue to maxValue, optionally in whole numbers. Pressing
// or dragging moves the value to the pointer; listeners hear each change. The event
// trigger's end-of-drag listeners run when the pointer lets go, while the trigger is
// enabled and the slider interactable. The fill and handle rectangles follow the value;
// a handle stretched over its slide area becomes a knob as wide as it is tall.
#pragma once

#include <functional>
#include <vector>

#include "engine/Selectable.h"

namespace engine {

class GameObject;

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;

    float value() const { return mValue; }
    // Clamped (and rounded when whole numbers); listeners hear it only when it changed.
    void SetValue(float v, bool notify = true);
    // 0..1 position of the value along the slider.
    float normalizedValue() const;

    std::vector<std::function<void(float)>> onValueChanged;
    // The end-of-drag event trigger.
    bool eventTriggerEnabled = true;
    std::vector<std::function<void()>> onEndDrag;

    GameObject* fillRect = nullptr;    // stretched from the left to the value
    GameObject* handleRect = nullptr;  // centred on the value

    void OnPointerDown(Vec2 pixel) override;
    void OnDrag(Vec2 pixel) override;
    void OnPointerUp(Vec2 pixel) override;
    void OnEnable() override;
    // Runs the end-of-drag listeners as a finished drag would (while the trigger is enabled).
    void EndDrag();

private:
    void MoveTo(Vec2 pixel);
    void UpdateVisuals();
    float mValue = 0;
};

}  // namespace engine
