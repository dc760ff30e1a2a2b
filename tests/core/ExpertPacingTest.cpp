/*
 * Checks that the frame on which Expert's side appears follows from the number of positions
 * searched, not from the speed of the machine. A reference search gives the expected side and node
 * count; a real game is then stepped until a side is drawn.
 */
#include <gtest/gtest.h>

#include "core/ExpertOpponent.h"
#include "support/GameFixture.h"

namespace quenlit::test {
namespace {

class ExpertPacingTest : public GameFixture {};

TEST_F(ExpertPacingTest, ALongSearchLandsOnTheFrameItsWorkAllowanceCoversWhateverTheClock) {
    // The empty 3x3 board is Expert's longest search: far more than the wait allows.
    ExpertOpponent reference;
    const int expected = reference.Move(Board(3, 3));
    const std::int64_t perFrame = ExpertOpponent::POSITIONS_PER_FRAME;
    // Rounded up, as a partly used frame is still a frame, and never below the 15 frames of the
    // wait.
    const std::int64_t frames = std::max<std::int64_t>(15, (reference.nodes() + perFrame - 1) / perFrame);
    ASSERT_GT(frames, 15) << "the search must outlast the wait for this test to show anything";
    ASSERT_TRUE(StartSingleplayerGame(3, /*ai=*/true, /*aiStarts=*/true, OpponentLevel::Expert));
    int frame = 0;
    // The cap ends the loop if no side is ever drawn.
    while (DrawnSideIds().empty() && frame < 100000) {
        Frames(1);
        ++frame;
    }
    ASSERT_EQ(DrawnSideIds(), std::vector<int>{expected});
    EXPECT_EQ(frame, frames) << "each frame allows " << perFrame << " positions of its " << reference.nodes();
}

}  // namespace
}  // namespace quenlit::test
