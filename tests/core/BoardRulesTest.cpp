// The rules on a board value, with no scene: numbering, moves, the end of a game, and
// the computer's choice.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/Board.h"
#include "core/ComputerOpponent.h"
#include "support/Referee.h"

namespace quenlit::test {
namespace {

// Draws sides in order, whoever's turn it is (board set-up).
Board With(int rows, int cols, std::initializer_list<int> sides) {
    Board b(rows, cols);
    for (int s : sides) EXPECT_TRUE(b.ApplySide(s).applied) << s;
    return b;
}

TEST(BoardRules, SidesAndBoxesAgreeOnEveryBoardShape) {
    for (auto [rows, cols] : {std::pair{2, 2}, std::pair{5, 5}, std::pair{15, 15}, std::pair{3, 4}, std::pair{4, 1}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
        Board b(rows, cols);
        ASSERT_EQ(b.sideCount(), 2 * rows * cols + rows + cols);
        std::set<int> seen;
        for (int box = 0; box < b.boxCount(); ++box) {
            Board::BoxSides four = b.SidesOf(box);
            ASSERT_EQ(std::set<int>(four.begin(), four.end()).size(), 4u);
            for (int s : four) {
                ASSERT_GE(s, 0);
                ASSERT_LT(s, b.sideCount());
                Board::SideBoxes two = b.BoxesOf(s);
                EXPECT_TRUE(two[0] == box || two[1] == box) << "side " << s << " box " << box;
                seen.insert(s);
            }
        }
        EXPECT_EQ(static_cast<int>(seen.size()), b.sideCount());  // no side outside every box
        for (int s = 0; s < b.sideCount(); ++s) EXPECT_NE(b.BoxesOf(s)[0], Board::kNoBox) << s;
    }
}

TEST(BoardRules, LandmarksOfTheDefaultBoard) {
    Board b(5, 5);
    struct Case {
        int side;
        Board::SideBoxes boxes;
    };
    // Leftmost vertical of row 0; below box (0,0), the box above first; between (0,0)
    // and (0,1), the box to the right first; the last side.
    for (Case c : {Case{0, {0, -1}}, Case{5, {0, -1}}, Case{11, {0, 5}}, Case{6, {1, 0}}, Case{10, {4, -1}}, Case{59, {24, -1}}}) {
        EXPECT_EQ(b.BoxesOf(c.side), c.boxes) << c.side;
    }
    EXPECT_EQ(b.SidesOf(b.box(0, 0)), (Board::BoxSides{0, 5, 6, 11}));
    EXPECT_EQ(b.SidesOf(b.box(4, 4)), (Board::BoxSides{48, 53, 54, 59}));
}

TEST(BoardRules, AMoveThatClosesNothingPassesTheTurn) {
    Board b(2, 2);
    Board::Outcome o = b.ApplySide(0);
    EXPECT_TRUE(o.applied);
    EXPECT_TRUE(o.turnPassed);
    EXPECT_EQ(o.closedCount, 0);
    EXPECT_EQ(b.turn, 1);
    EXPECT_EQ(b.sideOwner[0], 0);
    EXPECT_EQ(b.drawnAround(0), 1);
}

TEST(BoardRules, ClosingBoxesCreditsTheMoverWhoMovesAgain) {
    // 2x2: box (0,0) is sides 0,2,3,5; box (0,1) is 1,3,4,6. Side 3 lies between them.
    struct Case {
        const char* name;
        std::initializer_list<int> setup;
        int move;
        int closedCount;
        std::array<int, 2> closed;
    };
    for (const Case& c : {Case{"one box", {0, 2, 5}, 3, 1, {0, -1}}, Case{"edge side", {0, 3, 5}, 2, 1, {0, -1}},
                          Case{"two boxes", {0, 2, 5, 1, 4, 6}, 3, 2, {1, 0}}}) {
        SCOPED_TRACE(c.name);
        Board b = With(2, 2, c.setup);
        const int mover = b.turn;
        const Board before = b;
        Board::Outcome o = b.ApplySide(c.move);
        EXPECT_EQ(o.closedCount, c.closedCount);
        EXPECT_EQ(o.closed, c.closed);
        EXPECT_FALSE(o.turnPassed);
        EXPECT_FALSE(o.gameOver);
        EXPECT_EQ(b.turn, mover);
        EXPECT_EQ(b.score[static_cast<std::size_t>(mover)], before.score[static_cast<std::size_t>(mover)] + c.closedCount);
        for (int i = 0; i < c.closedCount; ++i) EXPECT_EQ(b.owner(c.closed[static_cast<std::size_t>(i)]), mover);
    }
}

TEST(BoardRules, RefusedMovesChangeNothing) {
    Board b = With(2, 2, {0, 3});
    const Board before = b;
    for (int s : {0, 3, -1, 12, 1000}) {
        EXPECT_FALSE(b.ApplySide(s).applied) << s;
        EXPECT_EQ(b, before) << s;
    }
}

TEST(BoardRules, TheLastBoxEndsTheGame) {
    Board b(2, 2);
    Board::Outcome o;
    for (int s = 0; s < b.sideCount(); ++s) {
        EXPECT_FALSE(b.finished) << s;
        o = b.ApplySide(s);
    }
    EXPECT_TRUE(o.gameOver);
    EXPECT_TRUE(b.finished);
    EXPECT_EQ(b.score[0] + b.score[1], 4);
}

TEST(BoardRules, SizesOutsideTheStorageAreKeptInIt) {
    Board big(40, 0);
    EXPECT_EQ(big.rows, Board::kMaxSize);
    EXPECT_EQ(big.cols, 1);
    EXPECT_EQ(Board(15, 15).sideCount(), Board::kMaxSides);
}

// ---- The computer's choice --------------------------------------------------------

TEST(ComputerChoice, OnAnEmptyBoardItTakesTheTopOfItsStartCornerBox) {
    struct Case {
        StartSide corner;
        int side;
    };
    for (Case c : {Case{StartSide::TopLeft, 0}, Case{StartSide::TopRight, 4}, Case{StartSide::BottomLeft, 44}, Case{StartSide::BottomRight, 48},
                   Case{static_cast<StartSide>(7), 48}}) {
        EXPECT_EQ(ComputerMove(Board(5, 5), c.corner), c.side) << static_cast<int>(c.corner);
    }
}

TEST(ComputerChoice, ItPrefersACompletionThatHandsItAnotherBox) {
    // 3x3 (lines of 7). Box (0,0) has top, left and bottom drawn, its open right side
    // borders box (0,1) with none: a plain completion. Box (2,2) has left, right and
    // bottom, its open top borders box (1,2), which has top and right: the chain. The
    // chain wins although (0,0) comes first.
    Board b = With(3, 3, {0, 3, 7, 19, 20, 23, 9, 13});
    ASSERT_EQ(b.drawnAround(b.box(1, 2)), 2);
    ASSERT_EQ(b.drawnAround(b.box(0, 1)), 0);
    ASSERT_EQ(b.drawnAround(b.box(0, 0)), 3);
    ASSERT_EQ(b.drawnAround(b.box(2, 2)), 3);
    EXPECT_EQ(ChooseComputerSide(b, StartSide::TopLeft), 16);
    // With no chain on offer, the first completion in visiting order.
    Board plain = With(3, 3, {0, 3, 7, 16, 20, 23});
    EXPECT_EQ(ChooseComputerSide(plain, StartSide::TopLeft), 4);
    EXPECT_EQ(ChooseComputerSide(plain, StartSide::BottomRight), 19);
}

TEST(ComputerChoice, FreshBoxesComeBeforeSafeSidesEvenIfTheBoxAboveGetsAThird) {
    // Box (0,0) holds its top and left; scanning from the bottom-left, box (1,0) is
    // fresh and its top is drawn although it gives (0,0) its third side.
    EXPECT_EQ(ChooseComputerSide(With(2, 2, {0, 2}), StartSide::BottomLeft), 5);
}

TEST(ComputerChoice, WithoutFreshBoxesItDrawsASideThatKeepsBoxesAtTwo) {
    // Every box has one drawn side; box (0,0)'s left borders only itself.
    EXPECT_EQ(ChooseComputerSide(With(2, 2, {0, 1, 10, 11}), StartSide::TopLeft), 2);
}

TEST(ComputerChoice, WhenEverySideGivesABoxAwayItFallsBackToTheTopLeft) {
    Board b = With(2, 2, {0, 2, 1, 4, 7, 10, 9, 11});
    for (int box = 0; box < 4; ++box) ASSERT_EQ(b.drawnAround(box), 2);
    for (StartSide corner : {StartSide::TopLeft, StartSide::BottomRight}) {
        EXPECT_EQ(ChooseComputerSide(b, corner), -1);
        EXPECT_EQ(ComputerMove(b, corner), 3);
    }
    Board full(2, 2);
    for (int s = 0; s < full.sideCount(); ++s) full.ApplySide(s);
    EXPECT_EQ(ComputerMove(full, StartSide::TopLeft), -1);
}

TEST(ComputerChoice, ItAgreesWithTheRefereeOnRandomPositions) {
    // The referee reads the scan rules independently; positions of every fill level, on
    // every corner, with boxes already taken along the way.
    std::mt19937 rng(20261225u);
    int compared = 0;
    for (int n : {2, 3, 5, 8, 15}) {
        for (int game = 0; game < 3; ++game) {
            Board b(n, n);
            std::vector<int> order(static_cast<std::size_t>(b.sideCount()));
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
            std::shuffle(order.begin(), order.end(), rng);
            std::vector<bool> drawn(order.size(), false);
            for (int s : order) {
                for (int corner = 0; corner < 4; ++corner) {
                    const int want = Referee::ComputerChoice(n, drawn, corner);
                    ASSERT_EQ(ComputerMove(b, static_cast<StartSide>(corner)), want) << "n=" << n << " corner=" << corner;
                    ++compared;
                }
                b.ApplySide(s);
                drawn[static_cast<std::size_t>(s)] = true;
            }
        }
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace quenlit::test
