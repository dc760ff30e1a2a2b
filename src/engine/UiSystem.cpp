#include "engine/UiSystem.h"

#include <algorithm>

#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/InputField.h"
#include "engine/Keyboard.h"
#include "engine/RectMask.h"
#include "engine/ScrollRect.h"
#include "engine/Slider.h"
#include "engine/Widgets.h"
#include "engine/World.h"

namespace engine {

namespace {

// How far (in inches) a press may wander before it counts as a scroll, not a tap.
constexpr float DRAG_THRESHOLD_INCHES = 0.06f;

Rect Intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Where the walk stands: the object's rectangle in canvas units, resolved a level at a
// time from the canvas down exactly as CanvasRectOf resolves it, and its canvas's scale,
// so a press costs one step per object instead of a climb to the canvas per widget.
struct Place {
    Rect rect;
    float scale = 1, screenHeight = 0;
    Rect OnScreen() const { return {rect.x * scale, screenHeight - (rect.y + rect.h) * scale, rect.w * scale, rect.h * scale}; }
};

Place PlaceOf(const GameObject& go, const Place& parent) {
    for (const auto& c : go.components())
        if (c->kind() == Component::Kind::Canvas) {
            const auto* canvas = static_cast<const Canvas*>(c.get());
            return {canvas->rootRect(), canvas->scaleFactor(), static_cast<float>(canvas->world().screen().height)};
        }
    return {go.rect ? go.rect->Resolve(parent.rect) : parent.rect, parent.scale, parent.screenHeight};
}

// Depth-first in drawing order, so the last match is the topmost. What a mask hides
// cannot be pressed either. Called on active objects only (the first on a canvas's own);
// a press walks every widget, so components are told apart by kind, not by casts.
void PickIn(const GameObject& go, const Place& parent, Vec2 p, bool clipped, Rect clip, bool drawnOnly, Graphic*& best) {
    const Place at = PlaceOf(go, parent);
    bool masked = false;
    for (auto& c : go.components()) {
        const Component::Kind kind = c->kind();
        if (kind == Component::Kind::Mask) {
            masked = masked || c->isActiveAndEnabled();
            continue;
        }
        if (kind != Component::Kind::Image && kind != Component::Kind::Text) continue;
        auto* g = static_cast<Graphic*>(c.get());
        if ((g->raycastTarget || drawnOnly) && g->isActiveAndEnabled() && g->color->a > 0.0f && at.OnScreen().Contains({p.x, p.y}) &&
            (!clipped || clip.Contains(p)))
            best = g;
    }
    if (masked) {
        Rect r = at.OnScreen();
        clip = clipped ? Intersect(clip, r) : r;
        clipped = true;
    }
    for (std::size_t i = 0; i < go.childCount(); ++i)
        if (const GameObject* child = go.GetChild(i); child->activeSelf()) PickIn(*child, at, p, clipped, clip, drawnOnly, best);
}

Selectable* ControlOf(Graphic* g) {
    for (GameObject* o = g ? &g->gameObject() : nullptr; o; o = o->parent())
        if (auto* b = o->GetComponent<Selectable>()) return b->isActiveAndEnabled() ? b : nullptr;
    return nullptr;
}

// The nearest live scroll view around an object, itself included.
ScrollRect* ScrollAround(GameObject* o) {
    for (; o; o = o->parent())
        if (auto* s = o->GetComponent<ScrollRect>(); s && s->isActiveAndEnabled()) return s;
    return nullptr;
}

}  // namespace

Graphic* UiSystem::Pick(World& world, Vec2 p) { return Topmost(world, p, false); }

bool UiSystem::Covers(World& world, Vec2 p) { return Topmost(world, p, true) != nullptr; }

Graphic* UiSystem::Topmost(World& world, Vec2 p, bool drawnOnly) {
    Graphic* best = nullptr;
    const Canvas* bestCanvas = nullptr;
    for (Canvas* c : world.canvases()) {
        if (bestCanvas && c->sortingOrder < bestCanvas->sortingOrder) continue;
        Graphic* g = nullptr;
        if (c->gameObject().activeInHierarchy()) PickIn(c->gameObject(), Place{}, p, false, {}, drawnOnly, g);
        if (g) {
            best = g;
            bestCanvas = c;
        }
    }
    return best;
}

void UiSystem::Keys(World& world) {
    Keyboard& kb = world.keyboard();
    if (InputField* field = kb.focusedField())
        field->ProcessKeyboard(world.input());
    else
        kb.ProcessSession(world.input());
}

void UiSystem::Wheel(World& world, Vec2 p) {
    float wheel = world.input().mouseScrollDelta();
    if (wheel == 0) return;
    Graphic* g = Pick(world, p);
    if (ScrollRect* s = ScrollAround(g ? &g->gameObject() : nullptr)) s->LateUpdateScroll(wheel, p);
}

void UiSystem::Process(World& world) {
    Keys(world);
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
    Wheel(world, in.mousePosition());
    if (down) {
        if (mPressed) mPressed->SetPressed(false);
        Graphic* hit = Pick(world, p);
        mPressed = ControlOf(hit);
        if (mPressed && !mPressed->interactable) mPressed = nullptr;
        // A press anywhere but on the field being typed into ends its edit.
        if (InputField* field = world.keyboard().focusedField(); field && field != mPressed) field->DeactivateInputField();
        mPressScroll = nullptr;
        if (mPressed) {
            mPressStart = p;
            if (!dynamic_cast<ScrollRect*>(mPressed) && !dynamic_cast<Slider*>(mPressed))
                mPressScroll = ScrollAround(mPressed->gameObject().parent());
            mPressed->SetPressed(true);
            mPressed->OnPointerDown(p);
        }
    } else if (mPressed && !up) {
        float threshold = std::max(4.0f, world.screen().dpi * DRAG_THRESHOLD_INCHES);
        if (mPressScroll && (p - mPressStart).Length() > threshold) {
            // The finger is scrolling the list, not pressing the entry it started on.
            ScrollRect* scroll = mPressScroll;
            mPressed->SetPressed(false);
            mPressScroll = nullptr;
            mPressed = scroll;
            if (scroll->interactable) {
                scroll->SetPressed(true);
                scroll->OnPointerDown(mPressStart);
            } else {
                mPressed = nullptr;
            }
        }
        if (mPressed) mPressed->OnDrag(p);
    }
    if (up && mPressed) {
        Selectable* s = mPressed;
        s->SetPressed(false);
        mPressed = nullptr;
        mPressScroll = nullptr;
        s->OnPointerUp(p);
        if (ControlOf(Pick(world, p)) == s && s->interactable && s->isActiveAndEnabled()) s->OnClick();
    }
}

void UiSystem::Forget(Selectable* s) {
    if (!s) return;
    s->SetPressed(false);
    if (mPressed == s) mPressed = nullptr;
    if (mPressScroll == s) mPressScroll = nullptr;
}

}  // namespace engine
