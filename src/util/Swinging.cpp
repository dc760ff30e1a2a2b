/*
 * Turns the object about z along a sine wave between two end turns. Start works out those ends and
 * the opening phase once; Update advances the phase and blends, so later changes to the angles
 * wait for another Start.
 */
#include "util/Swinging.h"

#include <cmath>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace quenlit {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
}

Swinging::Turn Swinging::Turn::Degrees(float degrees) {
    float half = degrees * kPi / 360.0f;
    return {std::sin(half), std::cos(half)};
}

float Swinging::Turn::degrees() const { return 2 * std::atan2(z, w) * 180.0f / kPi; }

Swinging::Turn Swinging::Blend(Turn a, Turn b, float weight) {
    // q and -q are the same turn; blending towards the nearer one keeps the short way.
    if (a.z * b.z + a.w * b.w < 0) b = {-b.z, -b.w};
    Turn t{a.z + (b.z - a.z) * weight, a.w + (b.w - a.w) * weight};
    float n = std::sqrt(t.z * t.z + t.w * t.w);
    // A blend of zero length cannot be normalised, so a is kept.
    return n > 0 ? Turn{t.z / n, t.w / n} : a;
}

void Swinging::Start() {
    qStart = Turn::Degrees(angleFrom);
    qEnd = Turn::Degrees(-angleTo);
    // Half a period in, the sine in Update is -1 and the weight 0, so the swing begins at qStart.
    startTime = speed != 0 ? kPi / speed : 0;
}

void Swinging::Update() {
    startTime += world().deltaTime();
    float weight = (std::sin(startTime * speed + kPi / 2) + 1) / 2;
    gameObject().transform.localRotationZ = Blend(qStart, qEnd, weight).degrees();
}

}  // namespace quenlit
