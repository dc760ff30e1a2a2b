#include "engine/Widgets.h"

#include "engine/Canvas.h"
#include "engine/GameObject.h"

namespace engine {

Rect Graphic::CanvasRect() const { return CanvasRectOf(gameObject()); }

Canvas* Graphic::canvas() const {
    Canvas* c = nullptr;
    CanvasRectOf(gameObject(), &c);
    return c;
}

Rect Graphic::ScreenRect() const { return ScreenRectOf(gameObject()); }

void Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    // Listeners may change the list (a screen rebinding its buttons): call a copy.
    auto listeners = onClick;
    for (auto& f : listeners) f();
}

}  // namespace engine
