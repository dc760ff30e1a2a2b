/*
 * Plays games through the game controller and checks what the players see and what is reported:
 * texts, score, turn, result card, events and layout. Sides are drawn by clicking them, as a
 * person would, or handed in as an opponent's through OpponentSideClick. The tests then read the
 * panel's texts, the controller's state and the recorded events, which pile up until they are
 * cleared. The layout tests change the world's screen size and either start the UI again or let
 * frames pass until it notices.
 */
#include <gtest/gtest.h>

#include "engine/Widgets.h"
#include "multiplayer/Multiplayer.h"
#include "support/GameFixture.h"
#include "ui/GameUI.h"
#include "ui/UIController.h"

namespace quenlit::test {
namespace {

class GameFlowTest : public GameFixture {
protected:
    // Plays sides in id order, as whoever's turn it is (two people on the device).
    void PlayOutInOrder() {
        for (int id = 0; id < gc->sideCount(); ++id) gc->side(id)->OnClick();
    }
    engine::GameObject* Result() { return gc->mGamePanel->Find("ResultPanel"); }
};

TEST_F(GameFlowTest, TurnTextScoreAndNamesOfATwoPersonGame) {
    Start(2);
    EXPECT_EQ(TextAt("Panel/PlayerTurnText"), "Player 1's turn");
    EXPECT_EQ(TextAt("Panel/Player1Name"), "Player 1");
    EXPECT_EQ(TextAt("Panel/Player2Name"), "Player 2");
    gc->side(0)->OnClick();
    EXPECT_EQ(TextAt("Panel/PlayerTurnText"), "Player 2's turn");
    Draw({2, 3});  // player 1 and player 0 draw
    gc->side(5)->OnClick();  // player 1 closes box (0,0) and moves again
    EXPECT_EQ(TextAt("Panel/Score"), "0 | 1");
    // currentPlayer counts from 0, so 1 is the one the texts call Player 2.
    EXPECT_EQ(gc->currentPlayer, 1);
    EXPECT_EQ(TextAt("Panel/PlayerTurnText"), "Player 2's turn");
}

TEST_F(GameFlowTest, ComputerGamesNameTheSides) {
    Start(3, true);
    EXPECT_EQ(TextAt("Panel/Player1Name"), "You");
    EXPECT_EQ(TextAt("Panel/Player2Name"), "AI");
}

TEST_F(GameFlowTest, TheLastBoxNamesTheWinnerOfTwoPeopleSharingTheDevice) {
    struct Case {
        std::vector<int> order;  // sides in play order; both people share the device
        std::array<int, 2> counts;
        const char* text;
    };
    // In the first order side 3 comes seventh and closes both top boxes for player 0, who moves
    // again and later closes both bottom ones with side 8. With 3 before 6, side 3 falls to player
    // 1, who closes one top box with it, the other with 6, and both bottom ones with 8. In the
    // third order player 0 has the top boxes, but player 1 draws side 8 and then 11, closing one
    // bottom box with each.
    for (const Case& c : {Case{{0, 1, 2, 4, 5, 6, 3, 7, 9, 10, 11, 8}, {4, 0}, "Player 1 won!"},
                          Case{{0, 1, 2, 4, 5, 3, 6, 7, 9, 10, 11, 8}, {0, 4}, "Player 2 won!"},
                          Case{{0, 1, 2, 4, 5, 6, 3, 7, 9, 10, 8, 11}, {2, 2}, "Draw!"}}) {
        SCOPED_TRACE(c.text);
        // Events of the case before would otherwise be counted too, and exactly one result is
        // expected below.
        events.clear();
        Start(2);
        for (int id : c.order) gc->side(id)->OnClick();
        ASSERT_EQ(gc->gameState, GameController::GameState::Ended);
        EXPECT_EQ(gc->mPlayerFilledBoxesCount, c.counts);
        EXPECT_EQ(TextAt("ResultPanel/GameResult"), c.text);
        EXPECT_TRUE(Result()->activeSelf());
        EXPECT_EQ(TextAt("Panel/PlayerTurnText"), "");
        EXPECT_FALSE(gc->mGamePanel->Find("ResultPanel/WaitingText")->activeSelf());
        EXPECT_TRUE(gc->mGamePanel->Find("ResultPanel/RematchButton")->GetComponent<engine::Button>()->interactable);
        auto results = Events("result");
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(engine::ValueText(*results[0].Find("text")), c.text);
        EXPECT_EQ(DrawnSideIds(), c.order);
    }
}

TEST_F(GameFlowTest, AnOddBoardCannotEndLevel) {
    Start(3);
    for (int id = 0; id < gc->sideCount(); ++id) gc->side(id)->OnClick();
    ASSERT_EQ(gc->gameState, GameController::GameState::Ended);
    // A 3x3 board has nine boxes, so with all of them taken the two counts must differ.
    EXPECT_NE(gc->mPlayerFilledBoxesCount[0], gc->mPlayerFilledBoxesCount[1]);
    EXPECT_NE(TextAt("ResultPanel/GameResult"), "Draw!");
}

TEST_F(GameFlowTest, AnOpponentSideWithABadIdChangesNothingAndReportsAnError) {
    Start(3);
    gc->OpponentSideClick(2);
    ASSERT_TRUE(gc->side(2)->clicked());
    int player = gc->currentPlayer;
    events.clear();
    // One below the range, the first id past the end, one far beyond it, and the side drawn above.
    // Each must give one error, in this order, and leave the turn where it was.
    for (int id : {-1, gc->sideCount(), 1 << 30, 2}) gc->OpponentSideClick(id);
    auto errors = Events("error");
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(engine::ValueText(*errors[0].Find("code")), "side-id-out-of-range");
    EXPECT_EQ(engine::ValueText(*errors[1].Find("code")), "side-id-out-of-range");
    EXPECT_EQ(engine::ValueText(*errors[2].Find("code")), "side-id-out-of-range");
    EXPECT_EQ(engine::ValueText(*errors[3].Find("code")), "side-already-clicked");
    EXPECT_EQ(gc->currentPlayer, player);
    EXPECT_TRUE(Events("side").empty());
}

TEST_F(GameFlowTest, APeersSideIsDrawnForTheCurrentPlayerWithoutEchoOrSound) {
    Start(3);
    gc->gameType = GameController::GameType::Multiplayer;
    {
        MultiplayerParticipant me("AA:AA:AA:AA:AA:AA", "Me", MultiplayerParticipant::Status::Connected);
        // selectedPlayerId counts from 1 while currentPlayer counts from 0: this device moves when
        // currentPlayer is 1, so side 0 is the peer's.
        me.selectedPlayerId = 2;
        Multiplayer::Instance()->SetMyParticipant(me);
    }
    gc->OpponentSideClick(0);
    EXPECT_EQ(gc->side(0)->owner(), 0);
    EXPECT_TRUE(Events("send").empty());
    EXPECT_TRUE(Events("sound").empty());
    EXPECT_EQ(gc->currentPlayer, 1);
    EXPECT_EQ(TextAt("Panel/PlayerTurnText"), "Your turn");
    gc->side(1)->OnClick();  // our own move goes out to the peers
    auto sent = Events("send");
    // The peer's side sent nothing, so the one message is for our own side 1.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(GameFixture::Str(sent[0], "text").find("<_t>34</_t><sdi>1</sdi>"), std::string::npos);
}

TEST_F(GameFlowTest, TheTopBarMovesDownOnNarrowPortraitPhonesOnly) {
    struct Case {
        int w, h;
        bool moved;
    };
    // The two narrow portrait screens move the bar. 800x480 is wider than it is high, and
    // 1080x1920 is portrait but too wide; 599 is the widest tried here that still moves it.
    for (Case c : {Case{480, 800, true}, Case{800, 480, false}, Case{1080, 1920, false}, Case{599, 1000, true}}) {
        SCOPED_TRACE(c.w);
        world.screen().width = c.w;
        world.screen().height = c.h;
        GameUI::Instance()->Start();
        // offsetMax is in canvas units; multiplied by canvasScaler it can be compared with 30
        // screen pixels whatever the scale. Negative is down.
        float y = gc->mGamePanel->Find("Panel")->rectTransform().offsetMax->y;
        if (c.moved)
            EXPECT_FLOAT_EQ(y * UIController::Instance()->canvasScaler(), -30.0f);
        else
            EXPECT_EQ(y, 0.0f);
    }
}

}  // namespace
}  // namespace quenlit::test

namespace quenlit::test {
namespace {

TEST_F(GameFlowTest, TurningTheScreenIsNoticedWithinAFifthOfASecondAndRelaysOut) {
    world.screen().width = 800;
    world.screen().height = 480;
    Start(3);
    Frames(1);
    world.screen().width = 480;
    world.screen().height = 800;
    // At 60 frames a second 0.2 s is 12 frames, so 13 cover a whole interval wherever the last
    // look fell.
    Frames(13);  // the watch looks every 0.2 s
    float y = gc->mGamePanel->Find("Panel")->rectTransform().offsetMax->y;
    EXPECT_FLOAT_EQ(y * UIController::Instance()->canvasScaler(), -30.0f);
    // Turned back, the bar must return to exactly 0: the shift is taken away again, not kept or
    // added to.
    world.screen().width = 800;
    world.screen().height = 480;
    Frames(13);
    EXPECT_EQ(gc->mGamePanel->Find("Panel")->rectTransform().offsetMax->y, 0.0f);
    // Turned, the result card stands beside the board, on its right (as far right as its
    // whole width allows).
    const engine::Vec2 card = gc->mGamePanel->Find("ResultPanel/Card")->rectTransform().anchorMin;
    EXPECT_GT(card.x, 0.5f);
    EXPECT_LE(card.x, 0.84f);
    EXPECT_EQ(card.y, 0.5f);
}

}  // namespace
}  // namespace quenlit::test
