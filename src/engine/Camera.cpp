/*
 * Converts between screen pixels and board units around the camera's position, and keeps the
 * World's camera list in step with which cameras are live. Both conversions share UnitsPerPixel
 * and the screen centre, so they undo each other.
 */
#include "engine/Camera.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

float Camera::UnitsPerPixel() const {
    int h = std::max(1, world().screen().height);
    // A size of 5 on a screen 1000 pixels high gives 0.01 units per pixel; the floor of 1 avoids
    // dividing by zero.
    return 2.0f * orthographicSize / static_cast<float>(h);
}

Ray Camera::ScreenPointToRay(Vec2 px) const {
    const Screen& s = world().screen();
    float u = UnitsPerPixel();
    Vec3 c = gameObject().WorldPosition();
    Ray r;
    const Vec2 mid = s.Centre();
    // Screen y grows downward and board y upward, hence the swapped subtraction.
    r.origin = {c.x + (px.x - mid.x) * u, c.y + (mid.y - px.y) * u, c.z};
    return r;
}

Vec2 Camera::WorldToScreenPoint(Vec3 p) const {
    const Screen& s = world().screen();
    float u = UnitsPerPixel();
    Vec3 c = gameObject().WorldPosition();
    const Vec2 mid = s.Centre();
    return {(p.x - c.x) / u + mid.x, mid.y - (p.y - c.y) / u};
}

Camera* Camera::main() {
    World* w = World::CurrentOrNull();
    if (!w) return nullptr;
    for (Camera* c : w->cameras())
        if (c->gameObject().tag() == "MainCamera") return c;
    return nullptr;
}

void Camera::OnEnable() { world().mCameras.push_back(this); }
void Camera::OnDisable() {
    EraseLast(world().mCameras, this);
}

}  // namespace engine
