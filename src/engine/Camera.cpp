#include "engine/Camera.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

float Camera::UnitsPerPixel() const {
    int h = std::max(1, world().screen().height);
    return 2.0f * orthographicSize / static_cast<float>(h);
}

Ray Camera::ScreenPointToRay(Vec2 px) const {
    const Screen& s = world().screen();
    float u = UnitsPerPixel();
    Vec3 c = gameObject().WorldPosition();
    Ray r;
    r.origin = {c.x + (px.x - s.width / 2.0f) * u, c.y + (s.height / 2.0f - px.y) * u, c.z};
    return r;
}

Vec2 Camera::WorldToScreenPoint(Vec3 p) const {
    const Screen& s = world().screen();
    float u = UnitsPerPixel();
    Vec3 c = gameObject().WorldPosition();
    return {(p.x - c.x) / u + s.width / 2.0f, s.height / 2.0f - (p.y - c.y) / u};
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
