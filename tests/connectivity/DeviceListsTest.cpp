#include <gtest/gtest.h>

#include <string>

#include "connectivity/DeviceLists.h"

namespace quenlit::test {
namespace {

// Names come from other devices: an entry shows one plain line of at most 32 characters
// (as the rest of the game shows a peer's name), then an ellipsis.
TEST(DeviceLists, ANameShowsWholeUpToThirtyTwoCharactersAndCutWithAnEllipsisBeyond) {
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        const char* name;
        std::string given, shown;
    };
    for (const Case& c : {Case{"short", "Ann's phone", "Ann's phone"},
                          Case{"exactly 32", std::string(32, 'w'), std::string(32, 'w')},
                          Case{"33", std::string(33, 'w'), std::string(32, 'w') + "\u2026"},
                          Case{"33 letters of two bytes", times("\u00e9", 33), times("\u00e9", 32) + "\u2026"},
                          Case{"line breaks and tabs", "Ann\nphone\t2", "Ann phone 2"},
                          Case{"broken UTF-8", "Ann\xff", "Ann"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceLists::DisplayName(c.given), c.shown);
    }
}

}  // namespace
}  // namespace quenlit::test
