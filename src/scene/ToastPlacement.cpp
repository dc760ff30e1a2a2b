#include "scene/ToastPlacement.h"

#include <algorithm>
#include <vector>

#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/ScrollRect.h"
#include "engine/Selectable.h"
#include "engine/UiSystem.h"
#include "engine/Widgets.h"
#include "engine/World.h"

namespace quenlit {

namespace {

bool Overlap(engine::Rect a, engine::Rect b) { return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h; }

engine::Selectable* ControlAt(engine::World& world, engine::Vec2 p) {
    engine::Graphic* g = engine::UiSystem::Pick(world, p);
    for (engine::GameObject* o = g ? &g->gameObject() : nullptr; o; o = o->parent())
        if (auto* s = o->GetComponent<engine::Selectable>()) return s->isActiveAndEnabled() ? s : nullptr;
    return nullptr;
}

// Screen rectangles of the controls a press reaches now; a list's open area is not one
// (its rows are).
void CollectReachable(engine::World& world, engine::GameObject& go, std::vector<engine::Rect>& out) {
    if (!go.activeInHierarchy()) return;
    auto* s = go.GetComponent<engine::Selectable>();
    if (s && go.rect && s->isActiveAndEnabled() && !go.GetComponent<engine::ScrollRect>()) {
        engine::Rect r = engine::ScreenRectOf(go);
        if (ControlAt(world, r.Center()) == s) out.push_back(r);
    }
    for (std::size_t i = 0; i < go.childCount(); ++i) CollectReachable(world, *go.GetChild(i), out);
}

}  // namespace

void ToastPlacement::Place() {
    if (!bubble) return;
    engine::World& w = world();
    std::vector<engine::Rect> controls;
    for (engine::Canvas* c : w.canvases())
        if (c->isActiveAndEnabled()) CollectReachable(w, c->gameObject(), controls);
    engine::RectTransform& rt = bubble->rectTransform();
    const float height = rt.offsetMax->y - rt.offsetMin->y, width = rt.offsetMax->x - rt.offsetMin->x;
    const engine::Rect room = engine::CanvasRectOf(gameObject());
    auto placeAt = [&](float x, float y) {
        rt.offsetMin = {x - width / 2, y};
        rt.offsetMax = {x + width / 2, y + height};
    };
    // How much of the controls the bubble grown by `margin` covers (0: a free place).
    auto covered = [&](float margin) {
        engine::Rect r = engine::ScreenRectOf(*bubble);
        float k = r.h / height;
        r = {r.x - margin * k, r.y - margin * k, r.w + 2 * margin * k, r.h + 2 * margin * k};
        float area = 0;
        for (const engine::Rect& c : controls)
            if (Overlap(r, c)) area += (std::min(r.x + r.w, c.x + c.w) - std::max(r.x, c.x)) * (std::min(r.y + r.h, c.y + c.h) - std::max(r.y, c.y));
        return area;
    };
    // Heights from the bottom up, the top edge last; at each, the middle first, then
    // sideways by turns (a turned screen's columns leave room beside a control).
    constexpr float kStep = 20;
    std::vector<float> heights;
    for (float y = bottom; y + height <= room.h; y += kStep) heights.push_back(y);
    if (room.h - height > bottom) heights.push_back(room.h - height);
    const float reach = std::max(0.0f, (room.w - width) / 2);
    std::vector<engine::Vec2> places;
    for (float y : heights)
        for (float dx = 0;; dx = std::min(dx + 2 * kStep, reach)) {
            places.push_back({dx, y});
            if (dx > 0) places.push_back({-dx, y});
            if (dx >= reach) break;
        }
    // A free place with the gap kept, else one that only touches; with none (a screen full
    // of controls above a banner), the place that covers the least of them.
    for (float margin : {gap, 0.0f})
        for (engine::Vec2 p : places) {
            placeAt(p.x, p.y);
            if (covered(margin) <= 0) return;
        }
    engine::Vec2 best{0, bottom};
    float least = -1;
    for (engine::Vec2 p : places) {
        placeAt(p.x, p.y);
        float area = covered(0);
        if (least < 0 || area < least) least = area, best = p;
    }
    placeAt(best.x, best.y);
}

}  // namespace quenlit
