// The sound output over SDL's own audio device and the engine's mixer (a few short clips
// need no mixing library, and the one SDL offers loads a decoder for every music format).
// The device opens with the first sound, so a game that has played none pays nothing for
// it: no start-up wait, no mixing thread, no closing wait at exit. Opening never fails the
// game: without a device it says so once on stderr and plays nothing. Each clip is
// converted to the device's format the first time it plays and kept, keyed by the clip's
// address.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"
#include "engine/SoundMixer.h"

namespace engine {

class SdlAudio final : public AudioOutput {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // True once a sound has opened the device; false before, and for good when it could
    // not be opened (Play then does nothing).
    bool open() const { return mDevice != 0; }
    // Plays on a free voice; when all are busy this sound is dropped.
    void Play(const AudioClip& clip, float volume) override;

private:
    struct Converted {
        std::vector<std::int16_t> stereo;  // interleaved, at the device's rate
        // What the clip looked like when converted: an address reused by another clip
        // must not play the old sound.
        std::string name;
        const std::int16_t* data = nullptr;
        std::size_t samples = 0;
    };
    const Converted* ConvertedFor(const AudioClip& clip);
    // Opens the device on first use; false when it cannot be (tried once).
    bool Open();
    // Silences every voice, so converted clips can be freed.
    void StopAll();
    static void Fill(void* self, Uint8* stream, int bytes);

    bool mTried = false;
    bool mSubsystem = false;
    SDL_AudioDeviceID mDevice = 0;
    int mFrequency = 0;
    SoundMixer mMixer;  // touched by the device's thread: only with the device locked
    std::unordered_map<const AudioClip*, Converted> mClips;
};

}  // namespace engine
