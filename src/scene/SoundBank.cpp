#include "scene/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Narrow.h"

namespace quenlit {

namespace {

constexpr float PEAK = 0.5f;          // of full scale: leaves room when sounds overlap
constexpr float FADE_IN_S = 0.003f;   // long enough to hide the step, short enough to keep the attack
constexpr float FADE_OUT_S = 0.015f;

float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, engine::Narrow<float>(semitonesFromA4) / 12.0f); }

// A mono mix in floats, turned into a clip at the end.
using Buffer = std::vector<float>;

std::size_t Index(float seconds) { return static_cast<std::size_t>(std::max(0.0f, seconds) * SoundBank::SAMPLE_RATE); }

Buffer Silence(float seconds) { return Buffer(Index(seconds), 0.0f); }

// A decaying sine. The sine turns and the envelope shrinks by one fixed step a sample
// (in doubles, so the steps add up to no audible drift): a sin and an exp a sample for
// every partial of every note made the game slow to start.
void Tone(Buffer& buf, float start, float freq, float length, float gain, float decay) {
    if (freq * 2 >= SoundBank::SAMPLE_RATE) return;  // would alias
    std::size_t from = Index(start), to = std::min(buf.size(), Index(start + length));
    const double step = 2 * std::numbers::pi * freq / SoundBank::SAMPLE_RATE;
    const double turnCos = std::cos(step), turnSin = std::sin(step), shrink = std::exp(-double(decay) / SoundBank::SAMPLE_RATE);
    // A quick rise per note avoids a click where notes start inside the clip.
    const double attackSamples = 0.004 * SoundBank::SAMPLE_RATE;
    double re = 1, im = 0, envelope = gain;
    for (std::size_t i = from; i < to; ++i) {
        double attack = std::min(1.0, double(i - from) / attackSamples);
        buf[i] += float(envelope * attack * im);
        double nextRe = re * turnCos - im * turnSin;
        im = re * turnSin + im * turnCos;
        re = nextRe;
        envelope *= shrink;
    }
}

// A bell-like note: a few partials, each dying away faster the higher it is.
void Chime(Buffer& buf, float start, float freq, float length, float gain, float decay) {
    static constexpr float partials[][2] = {{1.0f, 1.0f}, {2.0f, 0.35f}, {3.0f, 0.12f}, {4.2f, 0.05f}};
    for (auto [mult, amp] : partials) Tone(buf, start, freq * mult, length, gain * amp, decay * mult);
}

// Filtered noise for the scratch of a pen; fixed seed, so every run sounds alike.
void Scratch(Buffer& buf, float start, float length, float gain, float decay) {
    std::uint32_t seed = 0x1234567u;
    float low = 0;
    std::size_t from = Index(start), to = std::min(buf.size(), Index(start + length));
    for (std::size_t i = from; i < to; ++i) {
        seed = seed * 1664525u + 1013904223u;
        float white = float(seed >> 8) / float(1u << 24) * 2 - 1;
        low += 0.35f * (white - low);  // soften the hiss
        float t = float(i - from) / SoundBank::SAMPLE_RATE;
        buf[i] += gain * std::exp(-decay * t) * low;
    }
}

// Normalises to PEAK and fades both ends to exact silence.
engine::AudioClipRef Finish(const Buffer& buf, std::string name) {
    float peak = 0;
    for (float v : buf) peak = std::max(peak, std::fabs(v));
    float scale = peak > 0 ? PEAK / peak : 0;
    std::size_t n = buf.size();
    std::size_t in = std::min(n, Index(FADE_IN_S)), out = std::min(n, Index(FADE_OUT_S));
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = SoundBank::SAMPLE_RATE;
    clip->samples.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        float env = 1;
        if (i < in) env = std::min(env, float(i) / float(in));
        if (n - 1 - i < out) env = std::min(env, float(n - 1 - i) / float(out));
        float v = std::clamp(buf[i] * scale * env, -1.0f, 1.0f);
        clip->samples[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
    }
    return clip;
}

engine::AudioClipRef Side() {
    // A soft tick: a short muted knock under a breath of noise, about 60 ms.
    Buffer m = Silence(0.06f);
    Tone(m, 0, 1800, 0.06f, 0.5f, 90);
    Tone(m, 0, 620, 0.06f, 0.6f, 60);
    Scratch(m, 0, 0.06f, 0.35f, 110);
    return Finish(m, "side");
}

engine::AudioClipRef Box0() {
    // Ours: bright and upward, E6 then B6.
    Buffer m = Silence(0.45f);
    Chime(m, 0.0f, Note(19), 0.45f, 0.8f, 9);
    Chime(m, 0.09f, Note(26), 0.36f, 1.0f, 8);
    return Finish(m, "box0");
}

engine::AudioClipRef Box1() {
    // Theirs: the same rising fifth, G4 then D5, far enough below ours never to blur.
    Buffer m = Silence(0.45f);
    Chime(m, 0.0f, Note(-2), 0.45f, 0.8f, 8);
    Chime(m, 0.09f, Note(5), 0.36f, 1.0f, 7);
    return Finish(m, "box1");
}

engine::AudioClipRef Win() {
    // C major arpeggio rising to the octave; the top note rings out.
    Buffer m = Silence(0.62f);
    const int notes[] = {3, 7, 10, 15};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) Chime(m, 0.1f * float(i), Note(notes[i]), 0.62f - 0.1f * float(i), 1.0f, i == 3 ? 4.5f : 10.0f);
    return Finish(m, "win");
}

engine::AudioClipRef Draw() {
    // D5 down to A4, even and unhurried: a bare fourth is neither major nor minor.
    Buffer m = Silence(0.5f);
    Chime(m, 0.0f, Note(5), 0.5f, 1.0f, 7);
    Chime(m, 0.18f, Note(0), 0.32f, 1.0f, 7);
    return Finish(m, "draw");
}

engine::AudioClipRef Lost() {
    // Falling through A minor: E5 C5 A4, the last one slow to fade.
    Buffer m = Silence(0.7f);
    const int notes[] = {7, 3, 0};
    for (int i = 0; i < 3; ++i) Chime(m, 0.14f * float(i), Note(notes[i]), 0.7f - 0.14f * float(i), 0.9f, i == 2 ? 4.0f : 9.0f);
    return Finish(m, "lost");
}

// Each clip is made on its own first request (a function's static: once, from any thread).
template <engine::AudioClipRef (*Make)()>
engine::AudioClipRef Once() {
    static const engine::AudioClipRef clip = Make();
    return clip;
}

}  // namespace

engine::AudioClipRef SoundBank::Get(std::string_view name) {
    static constexpr std::pair<std::string_view, engine::AudioClipRef (*)()> clips[] = {
        {"side", Once<Side>}, {"box0", Once<Box0>}, {"box1", Once<Box1>}, {"win", Once<Win>}, {"draw", Once<Draw>}, {"lost", Once<Lost>},
    };
    for (const auto& [clipName, get] : clips)
        if (clipName == name) return get();
    return nullptr;
}

}  // namespace quenlit
