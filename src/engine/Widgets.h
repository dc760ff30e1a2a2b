// Canvas widgets: images, texts and buttons. A widget's object carries a RectTransform;
// its rectangle is resolved through its parents up to the canvas. Texts accept the
// rich-text tags <b> and <size=N> only when `richText` is on; a peer's text is shown
// with it off, as plain characters.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Tracked.h"
#include "engine/PixelImage.h"
#include "engine/Selectable.h"

namespace engine {

class Canvas;

// Something drawn on a canvas that can also catch the pointer.
class Graphic : public Component {
public:
    Tracked<Color> color = Color::White();
    bool raycastTarget = true;

    // The widget's rectangle in canvas units, and the canvas it belongs to.
    Rect CanvasRect() const;
    Canvas* canvas() const;
    // Rectangle in screen pixels (y down, upper-left origin).
    Rect ScreenRect() const;
};

class Image : public Graphic {
public:
    enum class Shape { Rect, RoundedRect, Circle };
    Tracked<Shape> shape = Shape::Rect;
    Tracked<float> cornerRadius = 16.0f;  // canvas units, RoundedRect only
    // When set, the picture is drawn stretched over the rectangle, tinted by `color`.
    Tracked<PixelImageRef> sprite;
    Kind kind() const override { return Kind::Image; }
};

class Text : public Graphic {
public:
    enum class Anchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
    Text() { raycastTarget = false; color = Color::Black(); }

    Tracked<std::string> text;
    Tracked<float> fontSize = 40.0f;  // canvas units
    Tracked<bool> bold = false;
    Tracked<bool> richText = true;
    Tracked<Anchor> alignment = Anchor::MiddleCenter;
    Kind kind() const override { return Kind::Text; }
};

// Calls its listeners when a press that began on it is released on it, while
// interactable. Its target image is tinted while pressed or disabled.
class Button : public Selectable {
public:
    std::vector<std::function<void()>> onClick;

    void AddListener(std::function<void()> f) { onClick.push_back(std::move(f)); }
    // Calls the listeners now, as a click would (nothing while not interactable).
    void Click();
    void OnClick() override { Click(); }
};

}  // namespace engine
