/*
 * Moves the object in a straight line between two local positions, timing each leg from the game
 * time at which it began.
 */
#include "util/UpDownAnim.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace quenlit {

void UpDownAnim::Awake() {
    mGoingUp = false;
    mAnimationStartTime = world().time();
}

void UpDownAnim::Update() {
    double now = world().time();
    // Clamped so that a late frame lands exactly on the end; at speed 2.5 a leg takes 0.4 s.
    float t = std::clamp(static_cast<float>((now - mAnimationStartTime) * speed), 0.0f, 1.0f);
    const engine::Vec3& from = mGoingUp ? down : up;
    const engine::Vec3& to = mGoingUp ? up : down;
    gameObject().transform.localPosition = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
    if (t >= 1) {
        mGoingUp = !mGoingUp;
        mAnimationStartTime = now;
    }
}

}  // namespace quenlit
