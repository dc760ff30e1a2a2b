#include "engine/UiSystem.h"

#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"

namespace engine {

namespace {

// Depth-first in drawing order, so the last match is the topmost.
void PickIn(const GameObject& go, Vec2 p, Graphic*& best) {
    if (!go.activeInHierarchy()) return;
    for (auto& c : go.components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (g && g->raycastTarget && g->isActiveAndEnabled() && g->color.a > 0.0f && g->ScreenRect().Contains({p.x, p.y})) best = g;
    }
    for (std::size_t i = 0; i < go.childCount(); ++i) PickIn(*go.GetChild(i), p, best);
}

Selectable* ControlOf(Graphic* g) {
    for (GameObject* o = g ? &g->gameObject() : nullptr; o; o = o->parent())
        if (auto* b = o->GetComponent<Selectable>()) return b->isActiveAndEnabled() ? b : nullptr;
    return nullptr;
}

}  // namespace

Graphic* UiSystem::Pick(World& world, Vec2 p) {
    Graphic* best = nullptr;
    const Canvas* bestCanvas = nullptr;
    for (Canvas* c : world.canvases()) {
        if (bestCanvas && c->sortingOrder < bestCanvas->sortingOrder) continue;
        Graphic* g = nullptr;
        PickIn(c->gameObject(), p, g);
        if (g) {
            best = g;
            bestCanvas = c;
        }
    }
    return best;
}

void UiSystem::Process(World& world) {
    Input& in = world.input();
    bool down = false, up = false;
    Vec2 p = in.mousePosition();
    if (in.touchCount() > 0) {
        const Touch& t = in.GetTouch(0);
        p = t.position;
        down = t.phase == Touch::Phase::Began;
        up = t.phase == Touch::Phase::Ended;
    } else {
        down = in.GetMouseButtonDown(0);
        up = in.GetMouseButtonUp(0);
    }
    if (down) {
        if (mPressed) mPressed->mPressed = false;
        mPressed = ControlOf(Pick(world, p));
        if (mPressed && !mPressed->interactable) mPressed = nullptr;
        if (mPressed) {
            mPressed->mPressed = true;
            mPressed->OnPointerDown(p);
        }
    } else if (mPressed && !up) {
        mPressed->OnDrag(p);
    }
    if (up && mPressed) {
        Selectable* s = mPressed;
        s->mPressed = false;
        mPressed = nullptr;
        s->OnPointerUp(p);
        if (ControlOf(Pick(world, p)) == s && s->interactable && s->isActiveAndEnabled()) s->OnClick();
    }
}

void UiSystem::Forget(Selectable* s) {
    if (!s) return;
    s->mPressed = false;
    if (mPressed == s) mPressed = nullptr;
}

}  // namespace engine
