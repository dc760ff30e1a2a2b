/*
 * Checks SoundMixer by comparing whole blocks of its output with blocks worked out by hand. Sounds
 * are started with Play from buffers that outlive the mixing, then Mix fills a number of frames of
 * two samples each. The cases cover volume and clipping, a sound spread over several blocks, and a
 * mixer with no voice left.
 */
#include "engine/SoundMixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace engine {
namespace {

std::vector<std::int16_t> Constant(std::size_t frames, std::int16_t value) { return std::vector<std::int16_t>(frames * 2, value); }

std::vector<std::int16_t> Mixed(SoundMixer& mixer, std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2, 123);  // not silence: Mix must clear it
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(SoundMixer, VoicesAddUpAtTheirVolumesAndClipAtFullScale) {
    struct Case {
        const char* what;
        std::int16_t a;
        float volumeA;
        std::int16_t b;
        float volumeB;
        std::int16_t expected;
    } cases[] = {
        {"two sounds add", 1000, 1, 2000, 1, 3000},
        {"half volume halves", 1000, 0.5f, 2000, 1, 2500},
        {"a volume past full is full", 1000, 3, 2000, -1, 1000},
        {"loud sounds clip high", 30000, 1, 30000, 1, 32767},
        {"and low", -30000, 1, -30000, 1, -32768},
    };
    // In the third case 3 counts as 1 and -1 as 0, so 1000 * 1 + 2000 * 0 gives 1000.
    for (const Case& c : cases) {
        SoundMixer mixer;
        auto a = Constant(4, c.a), b = Constant(4, c.b);
        ASSERT_TRUE(mixer.Play(a.data(), 4, c.volumeA));
        ASSERT_TRUE(mixer.Play(b.data(), 4, c.volumeB));
        EXPECT_EQ(Mixed(mixer, 4), Constant(4, c.expected)) << c.what;
    }
}

TEST(SoundMixer, ASoundPlaysOnceAcrossBlocksThenItsVoiceIsFree) {
    SoundMixer mixer;
    std::vector<std::int16_t> ramp;
    // The two channels carry opposite signs and each frame its own number, so a swapped channel or
    // a lost or repeated frame shows.
    for (std::int16_t i = 1; i <= 1000; ++i) ramp.insert(ramp.end(), {i, static_cast<std::int16_t>(-i)});
    ASSERT_TRUE(mixer.Play(ramp.data(), 1000, 1));
    // Blocks of odd sizes, the last running past the end: the sound comes out whole, in order.
    std::vector<std::int16_t> heard;
    // The first two blocks take 933 frames, so the last finds 67 and must fill its other 633 with
    // silence.
    for (std::size_t block : {333u, 600u, 700u}) {
        auto out = Mixed(mixer, block);
        heard.insert(heard.end(), out.begin(), out.end());
    }
    std::vector<std::int16_t> expected = ramp;
    expected.resize(heard.size(), 0);
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(mixer.playing(), 0u);
}

TEST(SoundMixer, ASoundFindingEveryVoiceBusyIsDroppedAndStopAllSilences) {
    SoundMixer mixer;
    auto tone = Constant(100, 10);
    for (std::size_t i = 0; i < SoundMixer::VOICES; ++i) ASSERT_TRUE(mixer.Play(tone.data(), 100, 1));
    EXPECT_FALSE(mixer.Play(tone.data(), 100, 1));
    EXPECT_FALSE(mixer.Play(nullptr, 100, 1)) << "nothing to play";
    // The refused calls must add nothing. Mixing one frame of 100 leaves the voices mid-sound for
    // StopAll.
    EXPECT_EQ(Mixed(mixer, 1), Constant(1, static_cast<std::int16_t>(10 * SoundMixer::VOICES)));
    mixer.StopAll();
    EXPECT_EQ(mixer.playing(), 0u);
    EXPECT_EQ(Mixed(mixer, 2), Constant(2, 0));
}

}  // namespace
}  // namespace engine
