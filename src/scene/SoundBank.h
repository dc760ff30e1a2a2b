// The game's sounds, made from sine partials at start-up instead of shipped as files:
// "side", "box0", "box1", "win", "draw" and "lost". Each clip is mono 16-bit at 44100 Hz,
// short, peaks well below full scale and starts and ends in silence (no clicks). Clips
// are built once per process, on first use, from any thread.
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
