// An orthographic camera looking along +z at the board. Its object's position is the
// view centre; orthographicSize is half the visible height in board units.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Tracked.h"

namespace engine {

struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};
};

class Camera : public Component {
public:
    Tracked<float> orthographicSize = 5.0f;
    Tracked<Color> backgroundColor = Color{0.1f, 0.1f, 0.1f, 1};

    // Board units per screen pixel at the current size.
    float UnitsPerPixel() const;
    Ray ScreenPointToRay(Vec2 screenPixel) const;
    Vec2 WorldToScreenPoint(Vec3 p) const;

    // The camera marked "MainCamera" in the current World, or nullptr.
    static Camera* main();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
