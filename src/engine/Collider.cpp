#include "engine/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

bool Collider::Raycast(const Ray& ray, Vec3& point) const {
    // Our rays run along z and colliders lie flat in the board plane at their object's
    // depth, so the hit is where the ray crosses that plane.
    const GameObject& go = gameObject();
    float z = go.WorldPosition().z;
    if (ray.direction.z == 0) return false;
    float t = (z - ray.origin.z) / ray.direction.z;
    if (t < 0) return false;
    Vec2 p{ray.origin.x + ray.direction.x * t, ray.origin.y + ray.direction.y * t};
    Vec2 local = go.WorldToLocal(p) - center;
    if (std::fabs(local.x) > size.x / 2 || std::fabs(local.y) > size.y / 2) return false;
    point = {p.x, p.y, z};
    return true;
}

void Collider::OnEnable() { world().mColliders.push_back(this); }
void Collider::OnDisable() {
    EraseLast(world().mColliders, this);
}

std::vector<RaycastHit> RaycastAll(const Ray& ray) {
    std::vector<RaycastHit> hits;
    World* w = World::CurrentOrNull();
    if (!w) return hits;
    for (Collider* c : w->colliders()) {
        Vec3 p;
        if (c->Raycast(ray, p)) hits.push_back({c, p, (p - ray.origin).Length()});
    }
    return hits;
}

}  // namespace engine
