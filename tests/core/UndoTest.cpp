/*
 * Checks taking sides back and asking for a hint, largely by pressing the tool bar's buttons.
 * After an undo the list of moves, the score, the turn, the colours and the last score event must
 * all agree again. Two people take back one side per press, while against the computer a press
 * goes back to where the person was last to move.
 */
#include <gtest/gtest.h>

#include "core/HardOpponent.h"
#include "engine/SpriteRenderer.h"
#include "engine/Widgets.h"
#include "support/GameFixture.h"
#include "ui/GameUI.h"

namespace quenlit::test {
namespace {

class UndoTest : public GameFixture {
protected:
    // The tool bar's undo, pressed as a person would.
    void PressUndo() { world.Find("Scene/Canvas/GameUI/ToolBar/UndoButton")->GetComponent<engine::Button>()->onClick.front()(); }
    // The score as last reported, such as "0-0", or an empty text if none was. It shows that an
    // undo reports the new score as well as changing the board.
    std::string LastScore() const {
        auto scores = Events("score");
        return scores.empty() ? "" : std::to_string(Int(scores.back(), "p0")) + "-" + std::to_string(Int(scores.back(), "p1"));
    }
};

TEST_F(UndoTest, TwoPeopleTakeBackOneSideAtATimeWithScoreTurnAndColoursFollowing) {
    Start(2);
    // Box (0,0) of a 2x2 board is sides 0, 2, 3 and 5: the fourth closes it for player 0's turn.
    for (int id : {0, 2, 3, 5}) gc->side(id)->OnClick();
    // The turns go 0, 1, 0, 1, so side 5 falls to index 1, who scores and keeps the turn.
    ASSERT_EQ(gc->board().score[1], 1) << "player 2 drew the fourth side";
    ASSERT_EQ(gc->currentPlayer, 1);
    PressUndo();
    EXPECT_EQ(gc->moves(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(gc->board().score, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(gc->currentPlayer, 1) << "the side is player 2's to draw again";
    EXPECT_EQ(LastScore(), "0-0");
    EXPECT_EQ(gc->box(0, 0)->sprite->color, engine::Color::Clear());
    EXPECT_NE(gc->side(5)->sprite->color, gc->playersColor[1]);
    EXPECT_EQ(gc->side(3)->sprite->color, gc->playersColor[0]);
    for (int i = 0; i < 3; ++i) PressUndo();
    EXPECT_TRUE(gc->moves().empty());
    EXPECT_EQ(gc->currentPlayer, 0);
    EXPECT_FALSE(gc->Undo()) << "nothing left to take back";
    gc->side(5)->OnClick();  // the board plays on from there
    EXPECT_EQ(gc->moves(), (std::vector<int>{5}));
}

TEST_F(UndoTest, AgainstTheComputerThePersonsLastSideGoesWithEveryComputerSideAfterIt) {
    Start(3, /*ai=*/true);
    Draw({0, 3, 4});  // box (0,0) waits for its bottom side
    // Set by hand so that the person is to move, whatever turn Draw left behind.
    gc->currentPlayer = 0;
    const std::vector<int> before = gc->moves();
    // Side 23, the last of the board's 24, does not touch box (0,0). The computer can therefore
    // close that box with side 7 and, having closed one, must draw again: three sides in all.
    gc->side(23)->OnClick();
    Seconds(1);
    ASSERT_EQ(gc->currentPlayer, 0);
    ASSERT_EQ(gc->board().score[1], 1);
    ASSERT_EQ(gc->moves().size(), before.size() + 3) << "the person's side, the computer's take and its next side";
    PressUndo();
    EXPECT_EQ(gc->moves(), before);
    EXPECT_EQ(gc->currentPlayer, 0);
    EXPECT_EQ(gc->board().score[1], 0);
    EXPECT_EQ(LastScore(), "0-0");
    // As long as the computer needed for its answer above, so a reply still pending would show up.
    Seconds(1);
    EXPECT_EQ(gc->moves(), before) << "the computer does not answer a taken-back side";
}

TEST_F(UndoTest, ThereIsNoUndoInNetworkedGamesOrUnderADialog) {
    Start(3);
    gc->side(0)->OnClick();
    gc->SetIgnoreInput(true);
    EXPECT_FALSE(gc->Undo());
    // Input is allowed again first, so that the next refusal can only come from the game type.
    gc->SetIgnoreInput(false);
    gc->gameType = GameController::GameType::Multiplayer;
    EXPECT_FALSE(gc->Undo());
    EXPECT_EQ(gc->moves().size(), 1u);
}

TEST_F(UndoTest, AHintMarksHardsSideWithoutDrawingItAndTheMarkGoesWithTheNextSide) {
    Start(3, /*ai=*/true);
    Draw({0, 3, 1, 2});
    gc->currentPlayer = 0;
    const int expected = HardMove(gc->board());
    const engine::Color open = gc->side(expected)->sprite->color;
    world.Find("Scene/Canvas/GameUI/ToolBar/HintButton")->GetComponent<engine::Button>()->onClick.front()();
    auto hints = Events("hint");
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(Int(hints[0], "id"), expected);
    EXPECT_FALSE(gc->side(expected)->clicked());
    EXPECT_NE(gc->side(expected)->sprite->color, open);
    // Any side but the marked one: drawing the marked side would change its colour anyway and show
    // nothing about the mark.
    const int other = expected == 23 ? 22 : 23;
    gc->side(other)->OnClick();
    Frames(1);
    EXPECT_EQ(gc->side(expected)->sprite->color, open);
    gc->AIActive = false;
    GameUI::Instance()->Hint();
    EXPECT_EQ(Events("hint").size(), 1u) << "two people get no hint";
}

}  // namespace
}  // namespace quenlit::test
