// A flat shape drawn in board space: a rectangle, a rounded bar or a disc of the given
// local size, tinted by `color`. Higher sortingOrder draws on top.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Tracked.h"

namespace engine {

class SpriteRenderer : public Component {
public:
    enum class Shape { Rect, RoundedRect, Circle };
    Tracked<Shape> shape = Shape::Rect;
    Tracked<Vec2> size = Vec2{1, 1};
    // RoundedRect corners in local units; below zero rounds the short ends fully (a pill).
    Tracked<float> cornerRadius = -1.0f;
    Tracked<Color> color = Color::White();
    Tracked<int> sortingOrder = 0;
    // Text drawn bold in the middle of the shape (a box's owner), its height in local
    // units; nothing while empty.
    Tracked<std::string> label;
    Tracked<float> labelHeight = 0.0f;
    Tracked<Color> labelColor = Color::Black();

    Kind kind() const override { return Kind::Sprite; }
};

}  // namespace engine
