// A box-shaped collider in its object's local plane (size and centre before the
// object's rotation and scale). Rays from the orthographic camera hit it where they
// pass through the rectangle.
#pragma once

#include <vector>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Collider : public Component {
public:
    Vec2 size{1, 1};
    Vec2 center{0, 0};

    // True when the ray passes through this collider; `point` receives where.
    bool Raycast(const Ray& ray, Vec3& point) const;

    void OnEnable() override;
    void OnDisable() override;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;
    float distance = 0;
};

// Every live collider the ray passes through, of unlimited length, in no set order.
std::vector<RaycastHit> RaycastAll(const Ray& ray);

}  // namespace engine
