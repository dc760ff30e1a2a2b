// A back-and-forth glide between two local positions: the first leg from `up` to `down`,
// each leg at least 1 / speed seconds, flipping direction at each end.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace quenlit {

class UpDownAnim : public engine::Behaviour {
public:
    void Awake() override;
    void Update() override;

    float speed = 2.5f;
    engine::Vec3 up, down;  // local positions, set by the scene

    bool mGoingUp = false;
    double mAnimationStartTime = 0;  // seconds of game time
};

}  // namespace quenlit
