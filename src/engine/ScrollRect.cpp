#include "engine/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/LayoutElement.h"

namespace engine {

namespace {

// The height a stacked child asks for: its layout element's, else its rect's own.
float HeightOf(GameObject& child) {
    if (auto* le = child.GetComponent<LayoutElement>(); le && le->enabled() && le->minHeight >= 0) return le->minHeight;
    if (!child.rect) return 0;
    const RectTransform& r = *child.rect;
    // A child stretched over the content's height would ask for the content's height
    // back: only its own part counts.
    return std::max(0.0f, r.offsetMax->y - r.offsetMin->y);
}

}  // namespace

float ScrollRect::ContentHeight() const {
    if (!content) return 0;
    if (autoLayout) {
        float total = 0;
        int n = 0;
        for (std::size_t i = 0; i < content->childCount(); ++i) {
            GameObject* c = content->GetChild(i);
            if (!c->activeSelf()) continue;
            total += HeightOf(*c);
            ++n;
        }
        return total + (n > 1 ? spacing * static_cast<float>(n - 1) : 0);
    }
    return std::max(0.0f, CanvasRectOf(*content).h);
}

float ScrollRect::ViewportHeight() const {
    return std::max(0.0f, CanvasRectOf(viewport ? *viewport : gameObject()).h);
}

float ScrollRect::MaxOffset() const { return std::max(0.0f, ContentHeight() - ViewportHeight()); }

void ScrollRect::Layout() {
    if (!content) return;
    float height = ContentHeight();
    if (autoLayout) {
        float y = 0;
        for (std::size_t i = 0; i < content->childCount(); ++i) {
            GameObject* c = content->GetChild(i);
            if (!c->activeSelf()) continue;
            float h = HeightOf(*c);
            RectTransform& r = c->rectTransform();
            SetY(r.anchorMin, 1);
            SetY(r.anchorMax, 1);
            SetY(r.offsetMax, -y);
            SetY(r.offsetMin, -y - h);
            y += h + spacing;
        }
    }
    mOffset = std::clamp(mOffset, 0.0f, MaxOffset());
    // The content hangs from the viewport's top edge, lifted by the scroll offset.
    RectTransform& r = content->rectTransform();
    SetY(r.anchorMin, 1);
    SetY(r.anchorMax, 1);
    SetY(r.offsetMax, mOffset);
    SetY(r.offsetMin, mOffset - height);
}

float ScrollRect::verticalNormalizedPosition() const {
    float max = MaxOffset();
    return max > 0 ? 1 - std::clamp(mOffset / max, 0.0f, 1.0f) : 1;
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
    Layout();  // entries added this frame count
    if (std::isnan(v)) return;
    mOffset = (1 - std::clamp(v, 0.0f, 1.0f)) * MaxOffset();
    Layout();
}

void ScrollRect::ScrollBy(float canvasUnits) {
    mOffset += canvasUnits;
    Layout();
}

float ScrollRect::PixelsToUnits(float px) const {
    Canvas* canvas = nullptr;
    CanvasRectOf(gameObject(), &canvas);
    float k = canvas ? canvas->scaleFactor() : 1;
    return k > 0 ? px / k : px;
}

void ScrollRect::OnPointerDown(Vec2 pixel) { mLastPointer = pixel; }

void ScrollRect::OnDrag(Vec2 pixel) {
    // Screen y grows downwards: a pointer moving up lifts the content.
    float dy = mLastPointer.y - pixel.y;
    mLastPointer = pixel;
    if (interactable && dy != 0) ScrollBy(PixelsToUnits(dy));
}

void ScrollRect::LateUpdateScroll(float wheel, Vec2 /*pointer*/) {
    // Wheel up shows what is above.
    if (interactable && wheel != 0) ScrollBy(-wheel * wheelSensitivity);
}

void ScrollRect::OnEnable() { Layout(); }

void ScrollRect::LateUpdate() { Layout(); }

}  // namespace engine
