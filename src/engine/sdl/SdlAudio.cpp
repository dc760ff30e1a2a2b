#include "engine/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr int CHANNELS_TO_MIX = 16;
// The game has a handful of clips; far more means clips are being made on the fly and
// the old ones are gone, so starting over is cheaper than tracking them.
constexpr std::size_t MAX_CACHED_CLIPS = 64;

void SayOnce(const char* what) {
    static bool told = false;
    if (told) return;
    told = true;
    std::fprintf(stderr, "quenlit: no sound (%s: %s)\n", what, SDL_GetError());
}

// While alive, standard error goes nowhere: ALSA's library prints its own lines for a
// machine with no sound card (eight of them) before SDL reports the failure, which we say
// in one line of our own.
class QuietStderr {
public:
    QuietStderr() : mSaved(::dup(STDERR_FILENO)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (mSaved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (mSaved < 0) return;
        ::dup2(mSaved, STDERR_FILENO);
        ::close(mSaved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int mSaved;
};

}  // namespace

SdlAudio::SdlAudio() = default;

bool SdlAudio::Open() {
    if (mOpen || mTried) return mOpen;
    mTried = true;
    bool opened = false;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            mSubsystem = true;
            opened = Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
        }
    }
    if (!mSubsystem || !opened) {
        SayOnce(mSubsystem ? "audio device" : "audio subsystem");
        return false;
    }
    // The device may have settled on other settings than asked for; clips are converted
    // to whatever it took.
    if (Mix_QuerySpec(&mFrequency, &mFormat, &mChannels) == 0) {
        SayOnce("audio format");
        Mix_CloseAudio();
        return false;
    }
    Mix_AllocateChannels(CHANNELS_TO_MIX);
    mOpen = true;
    return true;
}

SdlAudio::~SdlAudio() {
    if (mOpen) {
        Mix_HaltChannel(-1);
        mChunks.clear();
        Mix_CloseAudio();
    }
    if (mSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::ChunkFor(const AudioClip& clip) {
    auto it = mChunks.find(&clip);
    if (it != mChunks.end()) {
        const Converted& c = it->second;
        if (c.data == clip.samples.data() && c.samples == clip.samples.size() && c.name == clip.name) return c.chunk.get();
        Mix_HaltChannel(-1);  // the old chunk may be playing; free it only once silent
        mChunks.erase(it);
    }
    if (clip.samples.empty() || clip.sampleRate < 1000 || clip.sampleRate > 384000) return nullptr;
    if (mChunks.size() >= MAX_CACHED_CLIPS) {
        Mix_HaltChannel(-1);
        mChunks.clear();
    }

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip.sampleRate, mFormat, static_cast<Uint8>(mChannels), mFrequency) < 0)
        return nullptr;
    Converted conv;
    std::size_t bytes = clip.samples.size() * sizeof(std::int16_t);
    cvt.len = static_cast<int>(bytes);
    conv.pcm.resize(bytes * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(conv.pcm.data(), clip.samples.data(), bytes);
    std::size_t outBytes = bytes;
    if (cvt.needed) {
        cvt.buf = conv.pcm.data();
        if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
        outBytes = static_cast<std::size_t>(cvt.len_cvt);
    }
    conv.pcm.resize(outBytes);
    conv.chunk.reset(Mix_QuickLoad_RAW(conv.pcm.data(), static_cast<Uint32>(conv.pcm.size())));
    if (!conv.chunk) return nullptr;
    conv.name = clip.name;
    conv.data = clip.samples.data();
    conv.samples = clip.samples.size();
    // The vector's buffer does not move when the record does, so the chunk stays valid.
    return mChunks.emplace(&clip, std::move(conv)).first->second.chunk.get();
}

void SdlAudio::Play(const AudioClip& clip, float volume) {
    if (!Open()) return;
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    // Pick the channel first so its volume is set before the sound starts.
    for (int ch = 0; ch < CHANNELS_TO_MIX; ++ch) {
        if (Mix_Playing(ch)) continue;
        Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
        Mix_PlayChannel(ch, chunk, 0);
        return;
    }
}

}  // namespace engine
