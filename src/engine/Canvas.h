// The root of a user-interface tree. Its scaler turns canvas units into screen pixels
// against a reference resolution: in portrait (W/X + H/Y)/2, in landscape
// (W/Y + H/X)/2, so a layout drawn for a portrait phone keeps its proportions turned.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Tracked.h"

namespace engine {

class GameObject;

class Canvas : public Component {
public:
    Tracked<Vec2> referenceResolution = Vec2{1080, 1920};
    Tracked<int> sortingOrder = 0;

    float scaleFactor() const;
    // The canvas's own rectangle in canvas units: the whole screen.
    Rect rootRect() const;

    void OnEnable() override;
    void OnDisable() override;
    Kind kind() const override { return Kind::Canvas; }
};

// The rectangle of an object on a canvas, in canvas units (nullptr canvas when the
// object is not under one).
Rect CanvasRectOf(const GameObject& go, Canvas** canvasOut = nullptr);
// The same rectangle in screen pixels, y down.
Rect ScreenRectOf(const GameObject& go);

}  // namespace engine
