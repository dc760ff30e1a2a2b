#include "util/Rotate.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace quenlit {

void Rotate::Update() {
    engine::Tracked<float>& r = gameObject().transform.localRotationZ;
    // Kept within one turn so a long spin does not lose precision.
    r = std::fmod(r + speed * world().deltaTime(), 360.0f);
}

}  // namespace quenlit
