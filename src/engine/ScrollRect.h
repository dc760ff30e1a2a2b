// A vertical scroll view: `content` (a child of `viewport`) is moved up and down by a
// drag or the mouse wheel, within the content's height. Content's height is the sum of
// its active children's LayoutElement min heights plus spacing when `autoLayout` is on.
// Children of the viewport are drawn clipped to it.
#pragma once

#include "engine/Selectable.h"

namespace engine {

class GameObject;

class ScrollRect : public Selectable {
public:
    GameObject* viewport = nullptr;
    GameObject* content = nullptr;
    bool autoLayout = true;  // stack content's children top to bottom
    float spacing = 0;
    float wheelSensitivity = 60;  // canvas units per wheel step

    float verticalNormalizedPosition() const;  // 1 at the top, 0 at the bottom
    void SetVerticalNormalizedPosition(float v);
    void Layout();  // restack the content now

    void OnPointerDown(Vec2 pixel) override;
    void OnDrag(Vec2 pixel) override;
    void LateUpdateScroll(float wheel, Vec2 pointer);  // the UI system's per-frame call

private:
    float mOffset = 0;  // canvas units the content is scrolled up
    Vec2 mLastPointer;
};

}  // namespace engine
