#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "core/Board.h"
#include "core/ChainAnalysis.h"
#include "core/ExpertOpponent.h"
#include "core/HardOpponent.h"

namespace quenlit::test {
namespace {

Board WithSides(int rows, int cols, const std::vector<int>& sides) {
    Board b(rows, cols);
    for (int s : sides) b.ApplySide(s);
    return b;
}

// Every line of play tried, remembered by the set of drawn sides only: the slow answer
// the search must agree with. Boards of at most 3x3.
class BruteForce {
public:
    int Value(const Board& b) {
        if (b.finished) return 0;
        std::uint32_t key = 0;
        for (int s = 0; s < b.sideCount(); ++s)
            if (b.drawn(s)) key |= 1u << s;
        if (auto it = mMemo.find(key); it != mMemo.end()) return it->second;
        int best = -100;
        for (int s = 0; s < b.sideCount(); ++s) {
            if (b.drawn(s)) continue;
            Board next = b;
            const Board::Outcome o = next.ApplySide(s);
            best = std::max(best, o.closedCount > 0 ? o.closedCount + Value(next) : -Value(next));
        }
        mMemo.emplace(key, best);
        return best;
    }
    // What drawing s is worth to the player to move.
    int ValueOf(const Board& b, int s) {
        Board next = b;
        const Board::Outcome o = next.ApplySide(s);
        return o.closedCount > 0 ? o.closedCount + Value(next) : -Value(next);
    }

private:
    std::unordered_map<std::uint32_t, int> mMemo;
};

// Positions reached by drawing `drawn` sides at random, seeded.
std::vector<Board> RandomPositions(int size, int drawn, int count, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<Board> out;
    for (int i = 0; i < count; ++i) {
        Board b(size, size);
        for (int k = 0; k < drawn && !b.finished; ++k) {
            int s;
            do s = static_cast<int>(rng() % static_cast<std::uint64_t>(b.sideCount()));
            while (b.drawn(s));
            b.ApplySide(s);
        }
        out.push_back(b);
    }
    return out;
}

TEST(ExpertSearch, AgreesWithTryingEveryLineOnEvery2x2PositionAndItsSideIsOneOfTheBest) {
    BruteForce brute;
    ExpertOpponent expert;
    for (std::uint32_t mask = 0; mask < (1u << 12); ++mask) {
        std::vector<int> sides;
        for (int s = 0; s < 12; ++s)
            if (mask & (1u << s)) sides.push_back(s);
        const Board b = WithSides(2, 2, sides);
        if (b.finished) continue;
        int value = 0, side = -1;
        ASSERT_TRUE(expert.Solve(b, 0, value, &side));
        ASSERT_EQ(value, brute.Value(b)) << "sides drawn: " << mask;
        ASSERT_EQ(brute.ValueOf(b, side), value) << "sides drawn: " << mask;
        ASSERT_EQ(expert.Move(b), side);
    }
}

TEST(ExpertSearch, AgreesWithTryingEveryLineOn3x3Positions) {
    BruteForce brute;
    ExpertOpponent expert;
    for (int drawn : {10, 12, 14}) {
        for (const Board& b : RandomPositions(3, drawn, 40, 7 + static_cast<std::uint64_t>(drawn))) {
            if (b.finished) continue;
            int value = 0, side = -1;
            ASSERT_TRUE(expert.Solve(b, 0, value, &side));
            ASSERT_EQ(value, brute.Value(b));
            ASSERT_EQ(brute.ValueOf(b, side), value);
        }
    }
}

TEST(ExpertSearch, AnExhaustedBudgetAnswersNothingAndTheMoveIsStillPlayable) {
    ExpertOpponent expert;
    const Board b(7, 7);
    int value = 0;
    EXPECT_FALSE(expert.Solve(b, 1000, value));
    const int s = expert.Move(b);
    EXPECT_TRUE(s >= 0 && !b.drawn(s));
}

TEST(HardOpponent, NeverHandsOverABoxWhileASafeSideRemainsAndTakesWhatIsOffered) {
    for (int size : {3, 5, 7}) {
        for (int drawn : {size * 2, size * 4}) {
            for (const Board& b : RandomPositions(size, drawn, 40, static_cast<std::uint64_t>(size * 100 + drawn))) {
                if (b.finished) continue;
                const int s = HardMove(b);
                ASSERT_TRUE(s >= 0 && !b.drawn(s));
                bool offered = false;
                for (int t = 0; t < b.sideCount(); ++t) offered = offered || TakesBox(b, t);
                Board taken = b;
                TakeAll(taken);
                if (offered && (taken.finished || AnySafeSide(taken))) {
                    EXPECT_TRUE(TakesBox(b, s)) << "a box on offer while safe sides remain is taken";
                } else if (!offered && AnySafeSide(b)) {
                    EXPECT_TRUE(IsSafeSide(b, s)) << "side " << s << " hands over a box";
                }
            }
        }
    }
}

// Two rows of three boxes, every horizontal line drawn: two chains of three. The other
// player has opened the top one at its left end.
std::vector<int> TwoChainsTopOpened() {
    // Lines of a 2x3 board: horizontals 0-2, 7-9, 14-16; verticals 3-6 and 10-13.
    return {0, 1, 2, 7, 8, 9, 14, 15, 16, 3};
}

TEST(HardOpponent, DeclinesTheLastTwoBoxesOnlyWhereKeepingControlWinsMore) {
    struct Case {
        const char* what;
        int rows, cols;
        std::vector<int> sides;
        int expected;
    };
    std::vector<int> declineFirst = TwoChainsTopOpened();
    declineFirst.push_back(4);  // the first box is already taken
    const Case cases[] = {
        {"takes the first box of a long chain", 2, 3, TwoChainsTopOpened(), 4},
        {"leaves the last two: the other chain of three is worth more", 2, 3, declineFirst, 6},
        // One row of three, opened at the left: the last chain is taken whole.
        {"takes the last chain whole", 1, 3, {0, 1, 2, 7, 8, 9, 3, 4}, 5},
    };
    BruteForce brute;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Board b = WithSides(c.rows, c.cols, c.sides);
        EXPECT_EQ(HardMove(b), c.expected);
        EXPECT_EQ(brute.ValueOf(b, c.expected), brute.Value(b)) << "the expected side is one of the best";
    }
}

TEST(ChainAnalysis, ControlledValuesOfChainsAndLoops) {
    struct Case {
        std::vector<Component> cs;
        int value;
    };
    const Case cases[] = {
        {{}, 0},
        {{{3, false}}, 3},
        {{{3, false}, {3, false}}, 2},          // take 1, decline 2, then take 3
        {{{1, false}, {3, false}}, -2},         // the single box first: the chain goes to the opener
        {{{4, true}}, 4},
        {{{4, true}, {5, false}}, 1},           // the loop first: declining it gives 4 of it
        {{{3, false}, {3, false}, {3, false}}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ControlledValue(c.cs), c.value);
}

}  // namespace
}  // namespace quenlit::test
