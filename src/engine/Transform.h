// Placement of an object: a 2-D transform in board space (position with depth, rotation
// about the axis out of the board, scale), and for objects under a canvas a rect
// transform with anchors and corner offsets, measured in canvas units, y up.
#pragma once

#include "engine/Math.h"
#include "engine/Tracked.h"

namespace engine {

// One coordinate of a tracked point, the other kept (a row's top edge, a bar's fill).
inline void SetX(Tracked<Vec2>& v, float x) { v = Vec2{x, v->y}; }
inline void SetY(Tracked<Vec2>& v, float y) { v = Vec2{v->x, y}; }

struct Transform {
    Tracked<Vec3> localPosition;
    Tracked<float> localRotationZ = 0.0f;  // degrees, counter-clockwise
    Tracked<Vec2> localScale = Vec2{1, 1};
};

struct RectTransform {
    Tracked<Vec2> anchorMin = Vec2{0, 0};
    Tracked<Vec2> anchorMax = Vec2{1, 1};
    Tracked<Vec2> offsetMin = Vec2{0, 0};  // lower-left corner, relative to the lower-left anchor
    Tracked<Vec2> offsetMax = Vec2{0, 0};  // upper-right corner, relative to the upper-right anchor
    Tracked<Vec2> pivot = Vec2{0.5f, 0.5f};

    // A fixed-size rectangle placed at anchor point `anchor` with its pivot there,
    // moved by `pos`.
    void SetAnchored(Vec2 anchor, Vec2 pivotPoint, Vec2 pos, Vec2 size) {
        anchorMin = anchorMax = anchor;
        pivot = pivotPoint;
        const Vec2 lowerLeft{pos.x - size.x * pivotPoint.x, pos.y - size.y * pivotPoint.y};
        offsetMin = lowerLeft;
        offsetMax = Vec2{lowerLeft.x + size.x, lowerLeft.y + size.y};
    }
    // Stretch between two anchors with margins (left, bottom, right, top), in canvas units.
    void SetStretch(Vec2 amin, Vec2 amax, float left = 0, float bottom = 0, float right = 0, float top = 0) {
        anchorMin = amin;
        anchorMax = amax;
        offsetMin = Vec2{left, bottom};
        offsetMax = Vec2{-right, -top};
    }
    Rect Resolve(const Rect& parent) const {
        float x0 = parent.x + parent.w * anchorMin->x + offsetMin->x;
        float y0 = parent.y + parent.h * anchorMin->y + offsetMin->y;
        float x1 = parent.x + parent.w * anchorMax->x + offsetMax->x;
        float y1 = parent.y + parent.h * anchorMax->y + offsetMax->y;
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

}  // namespace engine
