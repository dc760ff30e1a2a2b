#include "engine/sdl/SdlAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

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

void SdlAudio::Fill(void* self, Uint8* stream, int bytes) {
    // The device takes 16-bit stereo: four bytes a frame.
    static_cast<SdlAudio*>(self)->mMixer.Mix(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 4);
}

bool SdlAudio::Open() {
    if (mDevice || mTried) return mDevice != 0;
    mTried = true;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            mSubsystem = true;
            SDL_AudioSpec want{};
            want.freq = 44100;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = 1024;
            want.callback = Fill;
            want.userdata = this;
            SDL_AudioSpec have{};
            // No changes allowed: SDL converts to whatever the hardware takes, so the
            // mixer always works in 16-bit stereo at the rate asked for.
            mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            mFrequency = want.freq;
        }
    }
    if (!mDevice) {
        SayOnce(mSubsystem ? "audio device" : "audio subsystem");
        return false;
    }
    SDL_PauseAudioDevice(mDevice, 0);
    return true;
}

SdlAudio::~SdlAudio() {
    if (mDevice) SDL_CloseAudioDevice(mDevice);
    if (mSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::StopAll() {
    SDL_LockAudioDevice(mDevice);
    mMixer.StopAll();
    SDL_UnlockAudioDevice(mDevice);
}

const SdlAudio::Converted* SdlAudio::ConvertedFor(const AudioClip& clip) {
    auto it = mClips.find(&clip);
    if (it != mClips.end()) {
        const Converted& c = it->second;
        if (c.data == clip.samples.data() && c.samples == clip.samples.size() && c.name == clip.name) return &c;
        StopAll();  // the old conversion may be playing; free it only once silent
        mClips.erase(it);
    }
    if (clip.samples.empty() || clip.sampleRate < 1000 || clip.sampleRate > 384000) return nullptr;
    if (mClips.size() >= MAX_CACHED_CLIPS) {
        StopAll();
        mClips.clear();
    }

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip.sampleRate, AUDIO_S16SYS, 2, mFrequency) < 0) return nullptr;
    Converted conv;
    std::size_t bytes = clip.samples.size() * sizeof(std::int16_t);
    cvt.len = static_cast<int>(bytes);
    // Room for the conversion's largest step, in whole samples.
    conv.stereo.resize((bytes * static_cast<std::size_t>(std::max(1, cvt.len_mult)) + 1) / sizeof(std::int16_t));
    std::memcpy(conv.stereo.data(), clip.samples.data(), bytes);
    std::size_t outBytes = bytes;
    if (cvt.needed) {
        cvt.buf = reinterpret_cast<Uint8*>(conv.stereo.data());
        if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
        outBytes = static_cast<std::size_t>(cvt.len_cvt);
    }
    conv.stereo.resize(outBytes / sizeof(std::int16_t));
    conv.name = clip.name;
    conv.data = clip.samples.data();
    conv.samples = clip.samples.size();
    // The vector's buffer does not move when the record does, so a voice's samples stay put.
    return &mClips.emplace(&clip, std::move(conv)).first->second;
}

void SdlAudio::Play(const AudioClip& clip, float volume) {
    if (!Open()) return;
    const Converted* c = ConvertedFor(clip);
    if (!c || c->stereo.size() < 2) return;
    SDL_LockAudioDevice(mDevice);
    mMixer.Play(c->stereo.data(), c->stereo.size() / 2, volume);
    SDL_UnlockAudioDevice(mDevice);
}

}  // namespace engine
