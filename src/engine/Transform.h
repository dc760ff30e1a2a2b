// Placement of an object: a 2-D transform in board space (position with depth, rotation
// about the axis out of the board, scale), and for objects under a canvas a rect
// transform with anchors and corner offsets, measured in canvas units, y up.
#pragma once

#include "engine/Math.h"

namespace engine {

struct Transform {
    Vec3 localPosition;
    float localRotationZ = 0;  // degrees, counter-clockwise
    Vec2 localScale{1, 1};
};

struct RectTransform {
    Vec2 anchorMin{0, 0};
    Vec2 anchorMax{1, 1};
    Vec2 offsetMin{0, 0};  // lower-left corner, relative to the lower-left anchor
    Vec2 offsetMax{0, 0};  // upper-right corner, relative to the upper-right anchor
    Vec2 pivot{0.5f, 0.5f};

    // A fixed-size rectangle placed at anchor point `anchor` with its pivot there,
    // moved by `pos`.
    void SetAnchored(Vec2 anchor, Vec2 pivotPoint, Vec2 pos, Vec2 size) {
        anchorMin = anchorMax = anchor;
        pivot = pivotPoint;
        offsetMin = {pos.x - size.x * pivotPoint.x, pos.y - size.y * pivotPoint.y};
        offsetMax = {offsetMin.x + size.x, offsetMin.y + size.y};
    }
    // Stretch between two anchors with margins (left, bottom, right, top), in canvas units.
    void SetStretch(Vec2 amin, Vec2 amax, float left = 0, float bottom = 0, float right = 0, float top = 0) {
        anchorMin = amin;
        anchorMax = amax;
        offsetMin = {left, bottom};
        offsetMax = {-right, -top};
    }
    Rect Resolve(const Rect& parent) const {
        float x0 = parent.x + parent.w * anchorMin.x + offsetMin.x;
        float y0 = parent.y + parent.h * anchorMin.y + offsetMin.y;
        float x1 = parent.x + parent.w * anchorMax.x + offsetMax.x;
        float y1 = parent.y + parent.h * anchorMax.y + offsetMax.y;
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

}  // namespace engine
