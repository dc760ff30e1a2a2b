/*
 * Checks the clips SoundBank hands out by name, reading their samples directly and playing
 * nothing. A parameterized suite puts each listed clip through the same checks of length, loudness
 * and quiet ends. Two plain tests then compare zero-crossing rates between and within clips, and
 * ask for one clip from eight threads.
 */
#include "scene/SoundBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace quenlit {
namespace {

struct ClipCase {
    const char* name;
    float minSeconds, maxSeconds;
};

class SoundBankClip : public ::testing::TestWithParam<ClipCase> {};

// Zero crossings per second: a rough pitch, good enough to tell high from low.
double CrossingRate(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    // Zero counts as positive, and each sign change counts once, so a steady 440 Hz tone reads
    // near 880. The range needs from < to, or the division has no length to work with.
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n * double(SoundBank::SAMPLE_RATE) / double(to - from);
}

TEST_P(SoundBankClip, IsShortBoundedAndStartsAndEndsInSilence) {
    const ClipCase& c = GetParam();
    engine::AudioClipRef clip = SoundBank::Get(c.name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, c.name);
    EXPECT_EQ(clip->sampleRate, SoundBank::SAMPLE_RATE);
    float seconds = float(clip->samples.size()) / float(clip->sampleRate);
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);

    int peak = 0;
    for (std::int16_t v : clip->samples) peak = std::max(peak, std::abs(int(v)));
    // With integer division the peak must lie above 6553 and below 19660.
    EXPECT_GT(peak, 32767 / 5) << "audible";
    EXPECT_LT(peak, 32767 * 6 / 10) << "headroom for overlapping sounds";

    // No click: the first and last millisecond stay near zero.
    const std::size_t ms = SoundBank::SAMPLE_RATE / 1000;
    // Stops here on a short or empty clip, before front() and the indexing below, and keeps the
    // two one-millisecond windows apart.
    ASSERT_GT(clip->samples.size(), 4 * ms);
    EXPECT_EQ(clip->samples.front(), 0);
    EXPECT_EQ(clip->samples.back(), 0);
    for (std::size_t i = 0; i < ms; ++i) {
        EXPECT_LT(std::abs(int(clip->samples[i])), peak / 3) << "at start, sample " << i;
        EXPECT_LT(std::abs(int(clip->samples[clip->samples.size() - 1 - i])), peak / 3) << "at end, sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, SoundBankClip,
                         ::testing::Values(ClipCase{"side", 0.04f, 0.09f}, ClipCase{"box0", 0.2f, 0.6f}, ClipCase{"box1", 0.2f, 0.6f},
                                           ClipCase{"win", 0.5f, 0.8f}, ClipCase{"draw", 0.3f, 0.8f}, ClipCase{"lost", 0.4f, 0.9f}),
                         [](const ::testing::TestParamInfo<ClipCase>& test) { return std::string(test.param.name); });

TEST(SoundBank, PitchesTellTheOutcomes) {
    auto rate = [](const char* name, double from, double to) {
        // The reference outlives the AudioClipRef that Get returns, so it relies on the bank
        // holding on to its clips.
        const auto& s = SoundBank::Get(name)->samples;
        return CrossingRate(s, std::size_t(from * double(s.size())), std::size_t(to * double(s.size())));
    };
    EXPECT_GT(rate("box0", 0, 1), 1.5 * rate("box1", 0, 1)) << "the opponent's box sounds lower";
    EXPECT_GT(rate("win", 0.6, 0.9), rate("win", 0.0, 0.15)) << "win rises";
    EXPECT_LT(rate("lost", 0.6, 0.9), rate("lost", 0.0, 0.15)) << "lost falls";
}

TEST(SoundBank, ClipsAreMadeOnceEvenWhenAskedFromManyThreads) {
    std::vector<const engine::AudioClip*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector sized beforehand, so no lock is needed; i is
    // copied because the loop moves on.
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = SoundBank::Get("win").get(); });
    for (auto& t : threads) t.join();
    for (const auto* p : seen) EXPECT_EQ(p, SoundBank::Get("win").get());
    EXPECT_EQ(SoundBank::Get("nope"), nullptr);
    EXPECT_EQ(SoundBank::Get(""), nullptr);
}

}  // namespace
}  // namespace quenlit
