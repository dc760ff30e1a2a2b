#include "engine/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/Canvas.h"
#include "engine/GameObject.h"

namespace engine {

void Slider::SetValue(float v, bool notify) {
    if (!std::isfinite(v)) return;
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
    bool changed = v != mValue;
    mValue = v;
    UpdateVisuals();
    if (!changed || !notify) return;
    auto listeners = onValueChanged;  // a listener may rebind the slider
    for (auto& f : listeners) f(mValue);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    return std::clamp((mValue - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::MoveTo(Vec2 pixel) {
    // The handle travels over its parent (the slide area), so that is what the pointer
    // is measured against; without a handle, the slider's own rectangle.
    const GameObject* area = handleRect && handleRect->parent() ? handleRect->parent() : &gameObject();
    Rect r = ScreenRectOf(*area);
    if (!(r.w > 0)) return;
    float t = std::clamp((pixel.x - r.x) / r.w, 0.0f, 1.0f);
    SetValue(minValue + t * (maxValue - minValue));
}

void Slider::OnPointerDown(Vec2 pixel) {
    if (interactable) MoveTo(pixel);
}

void Slider::OnDrag(Vec2 pixel) {
    if (interactable) MoveTo(pixel);
}

void Slider::OnPointerUp(Vec2 /*pixel*/) {
    if (interactable) EndDrag();
}

void Slider::EndDrag() {
    if (!eventTriggerEnabled) return;
    auto listeners = onEndDrag;
    for (auto& f : listeners) f();
}

void Slider::OnEnable() { UpdateVisuals(); }

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    if (fillRect) {
        RectTransform& r = fillRect->rectTransform();
        SetX(r.anchorMin, 0);
        SetX(r.anchorMax, t);
    }
    if (handleRect) {
        RectTransform& r = handleRect->rectTransform();
        // A handle stretched over the slide area has no width of its own: it becomes a
        // knob as wide as it is tall.
        float width = r.anchorMax->x == r.anchorMin->x ? r.offsetMax->x - r.offsetMin->x : 0;
        if (!(width > 0)) width = CanvasRectOf(*handleRect).h;
        SetX(r.anchorMin, t);
        SetX(r.anchorMax, t);
        SetX(r.offsetMin, -width * r.pivot->x);
        SetX(r.offsetMax, width * (1 - r.pivot->x));
    }
}

}  // namespace engine
