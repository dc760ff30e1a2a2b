// The sound output over SDL_mixer. The device opens with the first sound, so a game that
// has played none pays nothing for it: no start-up wait, no mixing thread, no closing wait
// at exit. Opening never fails the game: without a device it says so once on stderr and
// plays nothing. Each clip is converted to the device's format the first time it plays
// and kept, keyed by the clip's address.
#pragma once

#include <SDL_mixer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"

namespace engine {

class SdlAudio final : public AudioOutput {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // True once a sound has opened the device; false before, and for good when it could
    // not be opened (Play then does nothing).
    bool open() const { return mOpen; }
    // Plays on a free channel; when all are busy this sound is dropped.
    void Play(const AudioClip& clip, float volume) override;

private:
    struct ChunkDeleter {
        void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
    };
    // The chunk points into `pcm`, which it does not own.
    struct Converted {
        std::vector<Uint8> pcm;
        std::unique_ptr<Mix_Chunk, ChunkDeleter> chunk;
        // What the clip looked like when converted: an address reused by another clip
        // must not play the old sound.
        std::string name;
        const std::int16_t* data = nullptr;
        std::size_t samples = 0;
    };
    Mix_Chunk* ChunkFor(const AudioClip& clip);
    // Opens the device on first use; false when it cannot be (tried once).
    bool Open();

    bool mTried = false;
    bool mSubsystem = false;
    bool mOpen = false;
    int mFrequency = 0;
    Uint16 mFormat = 0;
    int mChannels = 0;
    std::unordered_map<const AudioClip*, Converted> mChunks;
};

}  // namespace engine
