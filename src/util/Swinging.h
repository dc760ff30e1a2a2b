// A pendulum swing about the axis out of the board, between two angles: it starts at
// angleFrom and goes back and forth with a period of 2π / speed seconds.
#pragma once

#include "engine/Behaviour.h"

namespace quenlit {

class Swinging : public engine::Behaviour {
public:
    void Start() override;
    void Update() override;

    float speed = 3.5f;
    float angleFrom = 0;    // degrees
    float angleTo = -100;   // degrees; the far end is a turn by -angleTo

    // A turn about the z axis as a unit quaternion; only z and w are ever non-zero.
    struct Turn {
        float z = 0, w = 1;
        static Turn Degrees(float degrees);
        float degrees() const;
    };
    // Normalised linear blend along the shorter way.
    static Turn Blend(Turn a, Turn b, float weight);

    float startTime = 0;
    Turn qStart, qEnd;
};

}  // namespace quenlit
