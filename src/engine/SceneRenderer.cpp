#include "engine/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Painter.h"
#include "engine/RectMask.h"
#include "engine/RichText.h"
#include "engine/SpriteRenderer.h"
#include "engine/Widgets.h"
#include "engine/World.h"

namespace engine {

namespace {

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

struct Drawables {
    std::vector<const SpriteRenderer*> sprites;
    std::vector<const Canvas*> canvases;
};

// Live sprites and canvases in scene order (depth first, child order). Scene order, not
// the order canvases were enabled in, breaks sorting-order ties so that reopening a
// panel does not reshuffle what covers what.
void Collect(const GameObject& go, Drawables& out) {
    if (!go.activeSelf()) return;
    for (const auto& c : go.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->kind() == Component::Kind::Sprite)
            out.sprites.push_back(static_cast<const SpriteRenderer*>(c.get()));
        else if (c->kind() == Component::Kind::Canvas)
            out.canvases.push_back(static_cast<const Canvas*>(c.get()));
    }
    for (std::size_t i = 0; i < go.childCount(); ++i) Collect(*go.GetChild(i), out);
}

// Board space to screen pixels for one frame: the camera is looked up once, not per corner.
struct View {
    Vec2 centre;
    float unitsPerPixel;
    Vec2 halfScreen;
    Vec2 ToScreen(Vec2 w) const {
        return {(w.x - centre.x) / unitsPerPixel + halfScreen.x, halfScreen.y - (w.y - centre.y) / unitsPerPixel};
    }
};

void DrawSprite(const SpriteRenderer& s, const View& view, Painter& painter) {
    if (s.color->a <= 0) return;
    const GameObject& go = s.gameObject();
    Vec3 pos = go.WorldPosition();
    Vec2 scale = go.WorldScale();
    float hx = std::fabs(s.size->x * scale.x) / 2, hy = std::fabs(s.size->y * scale.y) / 2;
    // Bounds of the turned rectangle; exact for our quarter turns, and any other angle
    // still draws its bounds rather than nothing.
    float deg = std::fmod(go.WorldRotationZ(), 360.0f);
    float c = 1, sn = 0;
    if (deg == 90 || deg == -90 || deg == 270 || deg == -270)
        c = 0, sn = 1;
    else if (deg != 0 && deg != 180 && deg != -180)
        c = std::fabs(std::cos(deg * 3.14159265f / 180)), sn = std::fabs(std::sin(deg * 3.14159265f / 180));
    float ex = hx * c + hy * sn, ey = hx * sn + hy * c;
    Vec2 a = view.ToScreen({pos.x - ex, pos.y + ey});
    Vec2 b = view.ToScreen({pos.x + ex, pos.y - ey});
    float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    Rect r{x0, y0, x1 - x0, y1 - y0};
    float half = std::min(r.w, r.h) / 2;
    switch (s.shape) {
        case SpriteRenderer::Shape::Rect: painter.FillRect(r, s.color); break;
        case SpriteRenderer::Shape::RoundedRect:
            painter.FillRoundedRect(r, s.cornerRadius < 0 ? half : std::min(half, s.cornerRadius / view.unitsPerPixel), s.color);
            break;
        case SpriteRenderer::Shape::Circle: painter.FillCircle(r.Center(), half, s.color); break;
    }
    if (!s.label->empty() && s.labelHeight > 0)
        painter.DrawText(r, {TextRun{s.label, true, s.labelHeight * std::fabs(scale.y) / view.unitsPerPixel, false}}, TextAlign::Center, TextVAlign::Middle, s.labelColor);
}

// `tint` dims everything inside a control that is switched off.
void DrawImage(const Image& img, float scale, Color tint, Painter& painter) {
    Color c = Multiply(img.color, tint);
    if (auto* b = img.gameObject().GetComponent<Selectable>(); b && b->isActiveAndEnabled() && b->interactable && b->pressed())
        c = Multiply(c, b->pressedTint);
    if (c.a <= 0) return;
    Rect r = img.ScreenRect();
    if (const PixelImageRef& sprite = img.sprite) return painter.DrawPixels(r, *sprite, c);
    switch (img.shape) {
        case Image::Shape::Rect: painter.FillRect(r, c); break;
        case Image::Shape::RoundedRect: painter.FillRoundedRect(r, img.cornerRadius * scale, c); break;
        case Image::Shape::Circle: painter.FillCircle(r.Center(), std::min(r.w, r.h) / 2, c); break;
    }
}

void DrawText(const Text& t, float scale, Color tint, Painter& painter) {
    Color color = Multiply(t.color, tint);
    if (color.a <= 0 || t.text->empty()) return;
    std::vector<TextRun> runs = ParseRichText(t.text.get(), t.fontSize, t.bold, t.richText);
    for (TextRun& run : runs) run.size *= scale;
    TextAlign h = TextAlign::Center;
    TextVAlign v = TextVAlign::Middle;
    switch (t.alignment) {
        case Text::Anchor::UpperLeft: h = TextAlign::Left, v = TextVAlign::Top; break;
        case Text::Anchor::UpperCenter: h = TextAlign::Center, v = TextVAlign::Top; break;
        case Text::Anchor::UpperRight: h = TextAlign::Right, v = TextVAlign::Top; break;
        case Text::Anchor::MiddleLeft: h = TextAlign::Left, v = TextVAlign::Middle; break;
        case Text::Anchor::MiddleCenter: h = TextAlign::Center, v = TextVAlign::Middle; break;
        case Text::Anchor::MiddleRight: h = TextAlign::Right, v = TextVAlign::Middle; break;
        case Text::Anchor::LowerLeft: h = TextAlign::Left, v = TextVAlign::Bottom; break;
        case Text::Anchor::LowerCenter: h = TextAlign::Center, v = TextVAlign::Bottom; break;
        case Text::Anchor::LowerRight: h = TextAlign::Right, v = TextVAlign::Bottom; break;
    }
    painter.DrawText(t.ScreenRect(), runs, h, v, color);
}

Rect Intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The clip in force while a subtree is drawn; masks inside masks narrow it.
struct Clip {
    bool on = false;
    Rect r{};
};

// Parents before children, siblings in child order, so later siblings cover earlier ones.
// A control switched off is dimmed whole: its track, handle, swatch and label with it.
void DrawWidgets(const GameObject& go, const Canvas& canvas, float scale, Clip clip, Color tint, Painter& painter) {
    if (!go.activeSelf()) return;
    // A nested canvas is drawn on its own turn, by its own sorting order.
    if (auto* other = go.GetComponent<Canvas>(); other && other != &canvas) return;
    if (auto* b = go.GetComponent<Selectable>(); b && b->isActiveAndEnabled() && !b->interactable) tint = Multiply(tint, b->disabledTint);
    for (const auto& c : go.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->kind() == Component::Kind::Image)
            DrawImage(*static_cast<const Image*>(c.get()), scale, tint, painter);
        else if (c->kind() == Component::Kind::Text)
            DrawText(*static_cast<const Text*>(c.get()), scale, tint, painter);
    }
    if (go.childCount() == 0) return;
    const auto* mask = go.GetComponent<RectMask>();
    if (!mask || !mask->isActiveAndEnabled()) {
        for (std::size_t i = 0; i < go.childCount(); ++i) DrawWidgets(*go.GetChild(i), canvas, scale, clip, tint, painter);
        return;
    }
    Rect r = ScreenRectOf(go);
    Clip inner{true, clip.on ? Intersect(clip.r, r) : r};
    painter.SetClip(inner.r);
    for (std::size_t i = 0; i < go.childCount(); ++i) DrawWidgets(*go.GetChild(i), canvas, scale, inner, tint, painter);
    // The level above goes on in its own clip.
    if (clip.on)
        painter.SetClip(clip.r);
    else
        painter.ClearClip();
}

}  // namespace

void RenderScene(World& world, Painter& painter) {
    // Camera::main() and the widgets' rectangles read the current World.
    World::Scope scope(world);
    Camera* cam = Camera::main();
    painter.Clear(cam ? cam->backgroundColor.get() : Color::Black());

    Drawables d;
    Collect(world.root(), d);
    if (cam) {
        std::stable_sort(d.sprites.begin(), d.sprites.end(),
                         [](const SpriteRenderer* a, const SpriteRenderer* b) { return a->sortingOrder < b->sortingOrder; });
        Vec3 c = cam->gameObject().WorldPosition();
        View view{{c.x, c.y}, cam->UnitsPerPixel(), world.screen().Centre()};
        for (const SpriteRenderer* s : d.sprites) DrawSprite(*s, view, painter);
    }
    std::stable_sort(d.canvases.begin(), d.canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (const Canvas* canvas : d.canvases) DrawWidgets(canvas->gameObject(), *canvas, canvas->scaleFactor(), Clip{}, Color::White(), painter);
}

}  // namespace engine
