/*
 * Checks that Narrow returns a number unchanged when the target type holds it exactly, and ends
 * the program otherwise.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/Narrow.h"

namespace engine {
namespace {

TEST(Narrow, ValuesThatFitExactlyPassThrough) {
    EXPECT_EQ(Narrow<std::uint8_t>(255), 255);
    EXPECT_EQ(Narrow<std::int8_t>(-128), -128);
    EXPECT_EQ(Narrow<int>(std::size_t{2147483647}), 2147483647);
    // Floats hold every integer up to 2^24 in magnitude.
    EXPECT_EQ(Narrow<float>(16777216), 16777216.0f);
    EXPECT_EQ(Narrow<float>(-16777216), -16777216.0f);
    EXPECT_EQ(Narrow<double>(std::int64_t{1} << 53), 9007199254740992.0);
}

TEST(NarrowDeathTest, AValueThatWouldWrapOrRoundStopsTheProgram) {
    // The empty pattern accepts whatever message the dying process prints.
    EXPECT_DEATH(Narrow<std::uint8_t>(256), "");
    EXPECT_DEATH(Narrow<unsigned>(-1), "");
    EXPECT_DEATH(Narrow<int>(std::size_t{2147483648u}), "");
    // 2^24 + 1 has no float of its own and would round to 16777216.
    EXPECT_DEATH(Narrow<float>(16777217), "");
    EXPECT_DEATH(Narrow<float>(-16777217), "");
}

}  // namespace
}  // namespace engine
