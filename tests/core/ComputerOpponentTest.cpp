#include <gtest/gtest.h>

#include "core/ChainAnalysis.h"
#include "core/ExpertOpponent.h"
#include "core/HardOpponent.h"
#include "support/GameFixture.h"

namespace quenlit::test {
namespace {

using StartSide = GameController::StartSide;

class ComputerOpponentTest : public GameFixture {
protected:
    // The side the computer draws next, found through its real timed sequence.
    int NextComputerSide() {
        std::size_t before = DrawnSideIds().size();
        Seconds(0.25);
        auto ids = DrawnSideIds();
        return ids.size() > before ? ids[before] : -1;
    }
    // Hands the turn to the computer on the current board.
    void ComputerToMove() {
        gc->currentPlayer = 1;
        gc->AI();
    }
};

TEST_F(ComputerOpponentTest, MovingFirstItDrawsTheTopOfItsStartCornerBox) {
    struct Case {
        StartSide corner;
        int expected;
    };
    for (Case c : {Case{StartSide::TopLeft, 0}, Case{StartSide::TopRight, 4}, Case{StartSide::BottomLeft, 44}, Case{StartSide::BottomRight, 48},
                   Case{static_cast<StartSide>(7), 48}}) {
        SCOPED_TRACE(static_cast<int>(c.corner));
        gc->AIStartSide = c.corner;  // kept from an earlier game
        Start(5, /*ai=*/true, /*aiStarts=*/true);
        EXPECT_EQ(gc->currentPlayer, 1);
        EXPECT_EQ(NextComputerSide(), c.expected);
        EXPECT_TRUE(gc->firstMove);  // the person's first side still picks the corner
    }
}

TEST_F(ComputerOpponentTest, ItAnswersAQuarterSecondAfterItsTurnBegins) {
    Start(5, /*ai=*/true);
    gc->side(0)->OnClick();
    double clickedAt = world.time();
    Frames(14);
    EXPECT_EQ(DrawnSideIds().size(), 1u);
    Frames(1);
    ASSERT_EQ(DrawnSideIds(), (std::vector<int>{0, 48}));  // corner opposite side 0's quarter
    EXPECT_NEAR(Events("side").back().t - clickedAt, 0.25, 1e-9);
    EXPECT_EQ(gc->currentPlayer, 0);
}

TEST_F(ComputerOpponentTest, ItTakesEveryBoxWithThreeSidesInTurn) {
    Start(3, true);
    gc->AIStartSide = StartSide::TopLeft;
    Box* a = gc->box(0, 0);
    Box* b = gc->box(2, 2);
    Draw({a->topSide()->id, a->leftSide()->id, a->bottomSide()->id, b->rightSide()->id, b->bottomSide()->id, b->leftSide()->id});
    ComputerToMove();
    EXPECT_EQ(NextComputerSide(), a->rightSide()->id);
    EXPECT_EQ(gc->currentPlayer, 1);  // it claimed a box and moves again
    EXPECT_EQ(NextComputerSide(), b->topSide()->id);
    EXPECT_EQ(gc->mPlayerFilledBoxesCount[1], 2);
}

TEST_F(ComputerOpponentTest, WhenEverySideGivesABoxAwayItFallsBackToTheTopLeft) {
    Start(2, true);
    gc->AIStartSide = StartSide::BottomRight;
    // Every box holds exactly two drawn sides: no candidate of any kind.
    Draw({0, 2, 1, 4, 7, 10, 9, 11});
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) ASSERT_EQ(gc->box(i, j)->sidesClicked(), 2);
    EXPECT_EQ(gc->GetSideToClick(), nullptr);
    ComputerToMove();
    EXPECT_EQ(NextComputerSide(), 3);  // first undrawn side of box (0,0), whatever the corner
}

TEST_F(ComputerOpponentTest, WithNoSideLeftItReportsAnErrorAndDrawsNothing) {
    Start(2);
    for (int id = 0; id < gc->sideCount(); ++id) gc->side(id)->SetClicked(true);
    events.clear();
    gc->gameState = GameController::GameState::Running;
    ComputerToMove();
    Seconds(0.5);
    auto errors = Events("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(engine::ValueText(*errors[0].Find("code")), "side-second-try-null");
    EXPECT_EQ(engine::ValueText(*errors[0].Find("method")), "ExecAI");
    EXPECT_TRUE(Events("side").empty());
}

TEST_F(ComputerOpponentTest, APendingMoveIsNeverAppliedToAClearedOrRebuiltBoard) {
    // A rematch during the wait: the old move is dropped, only the new game's first
    // computer move lands, once.
    gc->AIStartSide = StartSide::TopLeft;
    Start(5, true, true);
    Frames(10);
    gc->Rematch();
    Seconds(0.25);
    EXPECT_EQ(DrawnSideIds(), (std::vector<int>{0}));
    EXPECT_FALSE(gc->aiMovePending());

    // Leaving to the menu during the wait: nothing is drawn at all.
    events.clear();
    Start(5, true, true);
    Frames(5);
    gc->Clear();
    Seconds(1);
    EXPECT_TRUE(DrawnSideIds().empty());

    // A different board size started during the wait.
    events.clear();
    Start(5, true, true);
    Frames(5);
    Start(2, false, false);
    Seconds(1);
    EXPECT_TRUE(DrawnSideIds().empty());
    EXPECT_EQ(gc->currentPlayer, 0);
}

TEST_F(ComputerOpponentTest, ARematchStartsCleanWithTheComputerFirstAgain) {
    Start(2, true, true);
    // Play the game out with the person always taking the first undrawn side.
    for (int guard = 0; guard < 200 && gc->gameState == GameController::GameState::Running; ++guard) {
        if (gc->currentPlayer == 0) gc->FirstUndrawnSide()->OnClick();
        Frames(1);
    }
    ASSERT_EQ(gc->gameState, GameController::GameState::Ended);
    gc->Rematch();
    EXPECT_EQ(gc->mPlayerFilledBoxesCount, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(gc->currentPlayer, 1);  // the computer starts again
    EXPECT_FALSE(gc->mGamePanel->Find("ResultPanel")->activeSelf());
    EXPECT_EQ(TextAt("Panel/Score"), "0 | 0");
    auto analytics = Events("analytics");
    ASSERT_FALSE(analytics.empty());
    EXPECT_EQ(engine::ValueText(*analytics.back().Find("name")), "Singleplayer");
    EXPECT_EQ(engine::ValueText(*analytics.back().Find("param")), "Rematch");
}

TEST_F(ComputerOpponentTest, EachLevelPlaysItsOwnChoiceAQuarterSecondAfterItsTurnBegins) {
    static ExpertOpponent expert;
    struct Case {
        OpponentLevel level;
        int (*choice)(const Board&);
    };
    const Case cases[] = {
        {OpponentLevel::Classic, [](const Board& b) { return ComputerMove(b, StartSide::TopLeft); }},
        {OpponentLevel::Hard, [](const Board& b) { return HardMove(b); }},
        {OpponentLevel::Expert, [](const Board& b) { return expert.Move(b); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(OpponentLevelName(c.level));
        Start(3, /*ai=*/true);
        gc->opponentLevel = c.level;
        // The top row has a drawn side in every box, two in the corner one: Classic's
        // next fresh box is below that corner and its top side hands the corner over.
        Draw({0, 3, 1, 2});
        gc->side(23)->OnClick();  // bottom right: Classic scans from the top left
        const double clickedAt = world.time();
        const Board afterClick = gc->board();
        Frames(14);
        EXPECT_EQ(DrawnSideIds().back(), 23) << "nothing before the wait ends";
        Frames(1);
        ASSERT_EQ(DrawnSideIds().size(), 6u);
        EXPECT_EQ(DrawnSideIds().back(), c.choice(afterClick));
        EXPECT_NEAR(Events("side").back().t - clickedAt, 0.25, 1e-9);
        if (c.level == OpponentLevel::Classic) {
            EXPECT_EQ(DrawnSideIds().back(), 7);
        } else if (c.level == OpponentLevel::Hard) {
            EXPECT_TRUE(IsSafeSide(afterClick, DrawnSideIds().back()));
        }
        events.clear();
    }
}

}  // namespace
}  // namespace quenlit::test
