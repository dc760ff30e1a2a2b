#include "util/TimeUtil.h"

#include <gtest/gtest.h>

#include <limits>

namespace quenlit {
namespace {

TEST(TimeUtil, ProcessTimeShowsWholeMinutesAndTwoDigitSeconds) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float time;
        const char* text;
    } cases[] = {
        {75.9f, "1:15"},
        {5, "0:05"},
        {600, "10:00"},
        {59.99f, "0:59"},
        {0, "0:00"},
        {0.99f, "0:00"},
        {60, "1:00"},
        {3599.5f, "59:59"},
        {6000, "100:00"},
        // Below zero the floor still applies; the sign goes in front.
        {-0.5f, "-0:01"},
        {-75.9f, "-1:16"},
        // Nonsense input gives a text, not undefined behaviour.
        {std::numeric_limits<float>::quiet_NaN(), "0:00"},
        {inf, "35791394:07"},
        {1e30f, "35791394:07"},
        {-inf, "-35791394:08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(TimeUtil::ProcessTime(c.time), c.text);
    }
}

}  // namespace
}  // namespace quenlit
