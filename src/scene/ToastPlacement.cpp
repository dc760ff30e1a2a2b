#include "scene/ToastPlacement.h"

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
    float height = rt.offsetMax.y - rt.offsetMin.y;
    float room = engine::CanvasRectOf(gameObject()).h;
    auto placeAt = [&](float y) {
        rt.offsetMin.y = y;
        rt.offsetMax.y = y + height;
    };
    // The screen rectangle grown by the gap, so a free place keeps clear of the control.
    auto free = [&] {
        engine::Rect r = engine::ScreenRectOf(*bubble);
        float k = r.h / height;
        r = {r.x, r.y - gap * k, r.w, r.h + 2 * gap * k};
        for (const engine::Rect& c : controls)
            if (Overlap(r, c)) return false;
        return true;
    };
    constexpr float kStep = 20;
    for (float y = bottom; y + height <= room; y += kStep) {
        placeAt(y);
        if (free()) return;
    }
    placeAt(bottom);
}

}  // namespace quenlit
