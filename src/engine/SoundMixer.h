// Adds up the sounds playing into one stream of 16-bit interleaved stereo: a fixed
// number of voices, each a sound at its own volume from start to end. A sound that finds
// every voice busy is dropped. The mixer holds no locks: the audio output calls Mix from
// its own thread and guards every call. The samples a voice plays must outlive it
// (StopAll before freeing them).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {

class SoundMixer {
public:
    static constexpr std::size_t VOICES = 16;

    // Starts `frames` stereo frames at `volume` (0 to 1, clamped); false when dropped.
    bool Play(const std::int16_t* stereo, std::size_t frames, float volume);
    // Fills `frames` stereo frames of `out` with the voices' sum (silence when none),
    // clipped to the 16-bit range, and moves them on.
    void Mix(std::int16_t* out, std::size_t frames);
    void StopAll();
    std::size_t playing() const;

private:
    struct Voice {
        const std::int16_t* samples = nullptr;  // null when free
        std::size_t frames = 0, at = 0;
        int gain = 0;  // of 256
    };
    std::array<Voice, VOICES> mVoices{};
};

}  // namespace engine
