/*
 * Checks that ParseInt accepts a text when all of it is a number within the type and the given
 * range, and otherwise reports failure without a value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/ParseInt.h"

namespace engine {
namespace {

TEST(ParseInt, OnlyAWholeTextThatIsANumberOfTheTypeParses) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // 2147483647 is the largest int and parses; one more is refused rather than wrapped. A leading
    // plus or a space on either side is refused too.
    for (Case c : {Case{"42", 42}, Case{"-7", -7}, Case{"0", 0}, Case{"2147483647", 2147483647}, Case{"", std::nullopt},
                   Case{"-", std::nullopt}, Case{"+5", std::nullopt}, Case{" 5", std::nullopt}, Case{"5 ", std::nullopt},
                   Case{"5x", std::nullopt}, Case{"0x10", std::nullopt}, Case{"2147483648", std::nullopt}, Case{"1e3", std::nullopt}}) {
        EXPECT_EQ(ParseInt<int>(c.text), c.value) << "'" << c.text << "'";
    }
}

TEST(ParseInt, RangesBasesAndUnsignedTypes) {
    // Both bounds are inclusive.
    EXPECT_EQ(ParseInt<int>("65535", 1, 65535), 65535);
    EXPECT_EQ(ParseInt<int>("65536", 1, 65535), std::nullopt);
    EXPECT_EQ(ParseInt<int>("0", 1, 65535), std::nullopt);
    EXPECT_EQ(ParseInt<unsigned>("ff", 16), 255u);
    EXPECT_EQ(ParseInt<unsigned>("-1"), std::nullopt);
    EXPECT_EQ(ParseInt<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    // Starts at 9 to show that a failed parse leaves the caller's variable alone.
    int out = 9;
    EXPECT_FALSE(ParseInt("nine", out));
    EXPECT_EQ(out, 9);
    EXPECT_TRUE(ParseInt("12", out));
    EXPECT_EQ(out, 12);
}

}  // namespace
}  // namespace engine
