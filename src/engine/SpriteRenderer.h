// A flat shape drawn in board space: a rectangle, a rounded bar or a disc of the given
// local size, tinted by `color`. Higher sortingOrder draws on top.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class SpriteRenderer : public Component {
public:
    enum class Shape { Rect, RoundedRect, Circle };
    Shape shape = Shape::Rect;
    Vec2 size{1, 1};
    // RoundedRect corners in local units; below zero rounds the short ends fully (a pill).
    float cornerRadius = -1;
    Color color = Color::White();
    int sortingOrder = 0;
    // Text drawn bold in the middle of the shape (a box's owner), its height in local
    // units; nothing while empty.
    std::string label;
    float labelHeight = 0;
    Color labelColor = Color::Black();

    Kind kind() const override { return Kind::Sprite; }
};

}  // namespace engine
