// How different two colours look to a person: the distance between them in CIE L*a*b*
// (1976), where about 2.3 is the smallest difference most people notice and equal
// steps look about equally large. Alpha is ignored: the board draws players opaque.
#pragma once

#include "engine/Math.h"

namespace quenlit {

class ColorDifference {
public:
    ColorDifference() = delete;

    // Below this two players' sides (or a side and the board under it) are hard to tell
    // apart at a glance.
    static constexpr float TOO_CLOSE = 22;

    static float Between(engine::Color a, engine::Color b);
    static bool TooClose(engine::Color a, engine::Color b) { return Between(a, b) < TOO_CLOSE; }
};

}  // namespace quenlit
