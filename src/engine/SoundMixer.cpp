/*
 * Play claims a free voice and each Mix call carries it further, until its last frame frees it for
 * another sound; a null sample pointer is what marks a voice free.
 */
#include "engine/SoundMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool SoundMixer::Play(const std::int16_t* stereo, std::size_t frames, float volume) {
    if (!stereo || frames == 0) return false;
    for (Voice& v : mVoices) {
        if (v.samples) continue;
        // Volume becomes a fixed-point gain: 0.5 gives 128, and 1 gives 256, which leaves samples
        // unchanged.
        v = {stereo, frames, 0, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * 256))};
        return true;
    }
    return false;
}

void SoundMixer::Mix(std::int16_t* out, std::size_t frames) {
    const std::size_t samples = frames * 2;
    std::fill(out, out + samples, std::int16_t{0});
    // A block is at most a few thousand frames: sum a chunk at a time in 32 bits.
    constexpr std::size_t kChunk = 512;
    std::array<std::int32_t, kChunk * 2> sum;
    for (std::size_t from = 0; from < frames; from += kChunk) {
        const std::size_t n = std::min(kChunk, frames - from);
        std::fill(sum.begin(), sum.begin() + static_cast<std::ptrdiff_t>(n * 2), 0);
        bool any = false;
        for (Voice& v : mVoices) {
            if (!v.samples) continue;
            // Cannot wrap below zero: Play refuses empty sounds and a finished voice is freed
            // below, so at stays under frames.
            const std::size_t take = std::min(n, v.frames - v.at);
            const std::int16_t* src = v.samples + v.at * 2;
            // Sixteen full-scale voices reach 16 * 32768 = 524288, well within 32 bits, so
            // clipping can wait for the whole sum.
            for (std::size_t i = 0; i < take * 2; ++i) sum[i] += src[i] * v.gain / 256;
            v.at += take;
            if (v.at >= v.frames) v = Voice{};
            any = true;
        }
        // This stretch of out was zeroed at the start.
        if (!any) continue;
        for (std::size_t i = 0; i < n * 2; ++i) out[from * 2 + i] = static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767));
    }
}

void SoundMixer::StopAll() { mVoices.fill(Voice{}); }

std::size_t SoundMixer::playing() const {
    return static_cast<std::size_t>(std::count_if(mVoices.begin(), mVoices.end(), [](const Voice& v) { return v.samples != nullptr; }));
}

}  // namespace engine
