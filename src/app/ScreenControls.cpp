/*
 * Builds the list by walking each active canvas from the lowest sorting order up, parents before
 * children, and then adding the sides of the board. The walk carries a clip rectangle that starts
 * as the screen and shrinks at each active mask, which decides how much of an entry is shown.
 * Whether a press gets through is found by asking UiSystem what lies on top at a point and which
 * control owns it. Sides are projected through the main camera instead.
 */
#include "app/ScreenControls.h"

#include <algorithm>

#include "core/GameController.h"
#include "core/Side.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/RectMask.h"
#include "engine/ScrollRect.h"
#include "engine/Selectable.h"
#include "engine/SpriteRenderer.h"
#include "engine/UiSystem.h"
#include "engine/Widgets.h"
#include "engine/World.h"

namespace quenlit {

namespace {

// Rectangles that do not meet give a width or height of 0, never a negative one, so the result can
// be intersected again further down the tree.
engine::Rect Intersect(engine::Rect a, engine::Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Slivers of half a pixel or less in either direction count as not shown.
bool HasArea(engine::Rect r) { return r.w > 0.5f && r.h > 0.5f; }

// The nearest Selectable at or above the object decides. If that one is switched off the answer is
// null, even when a live control sits higher up.
engine::Selectable* LiveControlOf(engine::GameObject* o) {
    for (; o; o = o->parent())
        if (auto* s = o->GetComponent<engine::Selectable>()) return s->isActiveAndEnabled() ? s : nullptr;
    return nullptr;
}

const engine::Text* FirstText(const engine::GameObject& go) {
    if (!go.activeInHierarchy()) return nullptr;
    // An object's own text wins over its children's, which are then searched depth first in child
    // order.
    if (auto* t = go.GetComponent<engine::Text>(); t && t->isActiveAndEnabled() && !t->text->empty()) return t;
    for (std::size_t i = 0; i < go.childCount(); ++i)
        if (const engine::Text* t = FirstText(*go.GetChild(i))) return t;
    return nullptr;
}

// A few points spread over the shown part, inside its edges.
bool SomePressReaches(engine::World& world, engine::Rect shown, const engine::Selectable* control) {
    // Four steps give a 3 by 3 grid at a quarter, half and three quarters: a shown part at x 20
    // and 100 wide is probed at x 45, 70 and 95.
    constexpr int kSteps = 4;
    for (int i = 1; i < kSteps; ++i)
        for (int j = 1; j < kSteps; ++j) {
            engine::Vec2 p{shown.x + shown.w * static_cast<float>(i) / kSteps, shown.y + shown.h * static_cast<float>(j) / kSteps};
            engine::Graphic* top = engine::UiSystem::Pick(world, p);
            // A hit on a label or icon inside the control counts too, since the search climbs to
            // its owner.
            if (LiveControlOf(top ? &top->gameObject() : nullptr) == control) return true;
        }
    return false;
}

// Nothing but a control lies over a text's middle: a panel or dialog drawn above hides
// it, a control there is what a layout check looks for.
bool NothingButAControlOver(engine::World& world, const engine::GameObject& text, engine::Rect shown) {
    engine::Graphic* top = engine::UiSystem::Pick(world, shown.Center());
    // Past this line the topmost graphic belongs to no live control. It is harmless only if it is
    // an ancestor of the text, such as the panel the text is drawn on.
    if (!top || LiveControlOf(&top->gameObject())) return true;
    for (const engine::GameObject* o = text.parent(); o; o = o->parent())
        if (o == &top->gameObject()) return true;
    return false;
}

struct Walk {
    engine::World& world;
    engine::Rect screen;
    std::vector<ScreenControl>& out;

    // The clip is passed by value, so narrowing it affects this object's descendants and not its
    // siblings.
    void Visit(engine::GameObject& go, engine::Rect clip) {
        if (!go.activeInHierarchy()) return;
        if (go.rect) {
            engine::Rect r = engine::ScreenRectOf(go);
            auto* control = go.GetComponent<engine::Selectable>();
            auto* text = go.GetComponent<engine::Text>();
            bool live = control && control->isActiveAndEnabled();
            // A label inside a button gets an entry of its own as well, because the walk goes on
            // into the children of a listed control.
            if (live || (text && text->isActiveAndEnabled() && !text->text->empty())) {
                ScreenControl c;
                c.path = go.Path();
                c.rect = r;
                c.control = live;
                c.list = live && go.GetComponent<engine::ScrollRect>();
                if (const engine::Text* t = live ? FirstText(go) : text) c.text = t->text;
                c.shown = Intersect(r, clip);
                c.visible = HasArea(c.shown);
                if (live) {
                    // This tests the centre of the full rectangle, while reachable probes the
                    // shown part only. A control 100 high with just its lowest 30 showing has its
                    // centre outside the shown part, yet may still be reachable.
                    engine::Graphic* top = engine::UiSystem::Pick(world, r.Center());
                    c.interactable = c.visible && control->interactable && LiveControlOf(top ? &top->gameObject() : nullptr) == control;
                    c.reachable = c.visible && SomePressReaches(world, c.shown, control);
                } else {
                    c.reachable = c.visible && NothingButAControlOver(world, go, c.shown);
                }
                out.push_back(std::move(c));
            }
            // Done after the entry is made, so a mask clips what is inside it but not its own
            // rectangle.
            if (auto* mask = go.GetComponent<engine::RectMask>(); mask && mask->isActiveAndEnabled()) clip = Intersect(clip, r);
        }
        // Objects without a rect are still descended into, with the clip unchanged.
        for (std::size_t i = 0; i < go.childCount(); ++i) Visit(*go.GetChild(i), clip);
    }
};

void ListSides(engine::World& world, engine::Rect screen, std::vector<ScreenControl>& out) {
    GameController* gc = GameController::Instance();
    engine::Camera* cam = engine::Camera::main();
    if (!gc || !cam || gc->gameState == GameController::GameState::Menu) return;
    for (int id = 0; id < gc->sideCount(); ++id) {
        Side* s = gc->side(id);
        if (!s || !s->sprite) continue;
        engine::GameObject& go = s->gameObject();
        engine::Vec2 half = s->sprite->size * 0.5f;
        // Starts inside out, so the first projected corner replaces all four bounds.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (engine::Vec2 corner : {engine::Vec2{-half.x, -half.y}, engine::Vec2{half.x, -half.y}, engine::Vec2{-half.x, half.y}, engine::Vec2{half.x, half.y}}) {
            engine::Vec2 w = go.LocalToWorld(corner);
            // Taking the extremes of all four projected corners gives an upright box around the
            // side even when it is rotated.
            engine::Vec2 p = cam->WorldToScreenPoint({w.x, w.y, go.WorldPosition().z});
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        ScreenControl c;
        c.path = "Side/" + std::to_string(id);
        c.rect = {x0, y0, x1 - x0, y1 - y0};
        c.control = true;
        c.shown = Intersect(c.rect, screen);
        c.visible = HasArea(c.shown);
        // A side under a panel or the top bar cannot be reached by a press.
        c.interactable = c.visible && !s->clicked() && gc->gameState == GameController::GameState::Running &&
                         !engine::UiSystem::Covers(world, c.rect.Center());
        out.push_back(std::move(c));
    }
}

}  // namespace

std::vector<ScreenControl> ListScreenControls(engine::World& world) {
    std::vector<ScreenControl> out;
    engine::Rect screen{0, 0, static_cast<float>(world.screen().width), static_cast<float>(world.screen().height)};
    std::vector<engine::Canvas*> canvases = world.canvases();
    // The stable sort leaves canvases of equal order as the World lists them, so the output order
    // does not vary between calls.
    std::stable_sort(canvases.begin(), canvases.end(), [](const engine::Canvas* a, const engine::Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    Walk walk{world, screen, out};
    for (engine::Canvas* c : canvases)
        if (c->isActiveAndEnabled()) walk.Visit(c->gameObject(), screen);
    ListSides(world, screen, out);
    return out;
}

}  // namespace quenlit
