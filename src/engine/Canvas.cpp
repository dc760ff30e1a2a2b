#include "engine/Canvas.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

float Canvas::scaleFactor() const {
    const Screen& s = world().screen();
    float w = static_cast<float>(std::max(1, s.width));
    float h = static_cast<float>(std::max(1, s.height));
    float x = std::max(1.0f, referenceResolution->x), y = std::max(1.0f, referenceResolution->y);
    // Landscape compares the long side with the reference's long side.
    if (w >= h) return (w / y + h / x) / 2;
    return (w / x + h / y) / 2;
}

Rect Canvas::rootRect() const {
    const Screen& s = world().screen();
    float k = scaleFactor();
    return {0, 0, static_cast<float>(s.width) / k, static_cast<float>(s.height) / k};
}

}  // namespace engine

namespace engine {

void Canvas::OnEnable() { world().mCanvases.push_back(this); }
void Canvas::OnDisable() {
    EraseLast(world().mCanvases, this);
}

namespace {

// Asked for every widget rectangle at every level up to the canvas, so by kind, not by cast.
Canvas* CanvasOn(const GameObject& o) {
    for (const auto& c : o.components())
        if (c->kind() == Component::Kind::Canvas) return static_cast<Canvas*>(c.get());
    return nullptr;
}

}  // namespace

Rect CanvasRectOf(const GameObject& go, Canvas** canvasOut) {
    // Resolve from the canvas down; objects without a rect transform pass their
    // parent's rectangle through.
    const GameObject* chain[64];
    int n = 0;
    Canvas* canvas = nullptr;
    for (const GameObject* o = &go; o && n < 64; o = o->parent()) {
        chain[n++] = o;
        if ((canvas = CanvasOn(*o))) break;
    }
    if (canvasOut) *canvasOut = canvas;
    if (!canvas) return {};
    Rect r = canvas->rootRect();
    for (int i = n - 2; i >= 0; --i)
        if (chain[i]->rect) r = chain[i]->rect->Resolve(r);
    return r;
}

Rect ScreenRectOf(const GameObject& go) {
    Canvas* canvas = nullptr;
    Rect r = CanvasRectOf(go, &canvas);
    if (!canvas) return {};
    float k = canvas->scaleFactor();
    float screenH = static_cast<float>(canvas->world().screen().height);
    return {r.x * k, screenH - (r.y + r.h) * k, r.w * k, r.h * k};
}

}  // namespace engine
