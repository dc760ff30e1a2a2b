// The game's sounds, synthesised instead of shipped: "side", "box0", "box1", "win", "draw",
// "lost". Each is mono 16-bit 44100 Hz, short, well below full scale, silent at both ends
// (no clicks), and built once per process on first use, safely from any thread.
#pragma once

#include <string_view>

#include "engine/Audio.h"

namespace quenlit {

class SoundBank {
public:
    static constexpr int SAMPLE_RATE = 44100;

    // The named clip, or null for a name the bank does not have.
    static engine::AudioClipRef Get(std::string_view name);
};

}  // namespace quenlit
