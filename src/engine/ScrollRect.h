// A vertical scroll view: `content` (a child of `viewport`) is moved up and down by a
// drag or the mouse wheel, never beyond its ends. With `autoLayout` on, content's
// children are stacked top-down and its height is the sum of its active children's
// LayoutElement min heights (else their rects' own heights) plus spacing; with it off,
// the content keeps the height it was given (a growing text). Restacked in LateUpdate
// every frame and by Layout(). The viewport's RectMask clips the content, for drawing
// and for presses alike.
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

    // Moves the content up by that many canvas units (negative: down), clamped.
    void ScrollBy(float canvasUnits);
    float ContentHeight() const;
    float ViewportHeight() const;
    float scrollOffset() const { return mOffset; }  // 0 at the top

    void OnPointerDown(Vec2 pixel) override;
    void OnDrag(Vec2 pixel) override;
    void LateUpdateScroll(float wheel, Vec2 pointer);  // the UI system's per-frame call
    void OnEnable() override;
    bool WantsUpdate() const override { return true; }
    void LateUpdate() override;

private:
    float MaxOffset() const;
    float PixelsToUnits(float px) const;
    float mOffset = 0;  // canvas units the content is scrolled up
    Vec2 mLastPointer;
};

}  // namespace engine
