/*
 * Plays short games to check what surrounds the play: the tally of wins, the glow on the last
 * side, the initials in boxes, hints, the Continue button and the replay. Sides are drawn by
 * calling OnClick on them by id, and the effects are read from the controller, the logged events
 * and the scene's objects. In games against the computer, time has to be stepped before its answer
 * can be expected. One test also compares a reused board with one built in a new world, by
 * everything that is drawn.
 */
#include <gtest/gtest.h>

#include "engine/DrawList.h"
#include "engine/SceneRenderer.h"
#include "engine/SpriteRenderer.h"
#include "engine/Widgets.h"
#include "support/GameFixture.h"
#include "ui/GameUI.h"
#include "ui/MainMenuUI.h"

namespace quenlit::test {
namespace {

class GameExtrasTest : public GameFixture {
protected:
    // A control pressed as a person would.
    void Press(const char* path) { world.Find(std::string("Scene/Canvas/GameUI/") + path)->GetComponent<engine::Button>()->onClick.front()(); }
    // Two people fill the board in side id order.
    void PlayInIdOrder() {
        // Drawing every side ends the game, and it makes the recorded moves simply 0, 1, 2 and so
        // on.
        for (int id = 0; id < gc->sideCount(); ++id) gc->side(id)->OnClick();
        Frames(2);
    }
    engine::GameObject* Mark() { return world.Find("Scene/Board/LastMove"); }
};

TEST_F(GameExtrasTest, TheTallyCountsEachGameWonAcrossRematchesAndStartsAgainFromTheMenu) {
    // The test keeps its own tally from the final scores, so it does not depend on who wins when
    // sides are drawn in id order.
    std::array<int, 2> expected{0, 0};
    // Goes through a change of board size and then a rematch at the same size; the tally has to
    // last through both.
    for (int size : {2, 3, 3}) {
        Start(size);
        PlayInIdOrder();
        const auto& score = gc->board().score;
        // A draw adds to neither player: 3 boxes to 1 counts for the first, 2 to 2 for nobody.
        if (score[0] != score[1]) ++expected[score[0] > score[1] ? 0 : 1];
        ASSERT_FALSE(Events("tally").empty());
        const engine::LogEvent last = Events("tally").back();
        EXPECT_EQ(Int(last, "p0"), expected[0]);
        EXPECT_EQ(Int(last, "p1"), expected[1]);
        EXPECT_EQ(TextAt("Panel/Tally"), std::to_string(expected[0]) + " - " + std::to_string(expected[1]));
    }
    EXPECT_EQ(Events("tally").size(), 3u) << "one at each result";
    // Showing the main menu ends the series. The next match then shows an empty text, not 0 - 0.
    MainMenuUI::Instance()->Show();
    EXPECT_EQ(gc->tally(), (std::array<int, 2>{0, 0}));
    Start(3);
    EXPECT_EQ(TextAt("Panel/Tally"), "") << "a new match has nothing to tell yet";
}

TEST_F(GameExtrasTest, TheLastSideGlowsAndClaimedBoxesCarryTheirOwnersInitialUntilSwitchedOff) {
    Start(2);
    EXPECT_FALSE(Mark()->activeSelf()) << "nothing drawn yet";
    // Box (0,0) is sides 0, 2, 3 and 5; player 2 draws the fourth.
    for (int id : {0, 2, 3, 5}) gc->side(id)->OnClick();
    ASSERT_TRUE(Mark()->activeSelf());
    EXPECT_EQ(Mark()->WorldPosition().x, gc->side(5)->gameObject().WorldPosition().x);
    EXPECT_EQ(Mark()->transform.localRotationZ, 0) << "side 5 lies across";
    const engine::SpriteRenderer* box = gc->box(0, 0)->sprite;
    EXPECT_EQ(box->label, "2") << "two players named alike are told apart by number";
    // Takes back one side, and with it the box that side had closed.
    gc->Undo();
    EXPECT_EQ(Mark()->WorldPosition().x, gc->side(3)->gameObject().WorldPosition().x) << "the glow follows an undo";
    EXPECT_EQ(Mark()->transform.localRotationZ, 90) << "side 3 stands upright";
    EXPECT_EQ(box->label, "");
    gc->side(5)->OnClick();
    // Hides the marks without touching the game: the box stays owned, so its label returns below
    // with no further move.
    gc->SetBoardMarks(false);
    EXPECT_FALSE(Mark()->activeSelf());
    EXPECT_EQ(box->label, "");
    EXPECT_FALSE(GameController::Instance()->boardMarks());
    gc->SetBoardMarks(true);
    EXPECT_EQ(box->label, "2");

    Start(3, /*ai=*/true);
    gc->side(0)->OnClick();
    Seconds(1);
    EXPECT_EQ(gc->initial(0), "Y");
    EXPECT_EQ(gc->initial(1), "A");
}

// A new game keeps the pieces of a board its size and builds another size anew; either
// way the screen must look exactly as on a device that starts that game fresh: no colour,
// initial, glow or hint of the game before.
TEST_F(GameExtrasTest, ANewGameShowsNoneOfTheLastGamesMarksWhetherItKeepsThePiecesOrNot) {
    auto settle = [](engine::World& w) {
        // Sixty steps of a sixtieth give one second. Both worlds pass through the same steps, so
        // movement and fading have equal time before the frames are compared.
        for (int i = 0; i < 60; ++i) {
            w.Step(1.0f / 60);
            w.input().NewFrame();
        }
        engine::DrawList frame;
        engine::RenderScene(w, frame);
        return frame;
    };
    Start(3, /*ai=*/true);
    // Both passes begin on a board of size 3, the second because the first restarts at 3, so the
    // same side ids serve in both.
    for (int next : {3, 4}) {
        SCOPED_TRACE(next);
        // Kept to compare identity after the restart, and used for the same size alone, since
        // another size builds new pieces.
        const Side* first = gc->side(0);
        // Events pile up over the passes, so the two hints of this pass are counted from here.
        const std::size_t hints = Events("hint").size();
        // Box (0,0) (sides 0, 3, 4 and 7) goes to the computer, side 10 glows, then a hint
        // marks a side on the person's turn, and one side is taken back and drawn again.
        Draw({0, 3, 4, 7, 10});
        ASSERT_EQ(gc->currentPlayer, 0);
        ASSERT_EQ(gc->box(0, 0)->sprite->label, "A");
        ASSERT_TRUE(Mark()->activeSelf());
        GameUI::Instance()->Hint();
        Frames(1);
        gc->side(1)->OnClick();
        Seconds(1);
        ASSERT_TRUE(gc->Undo());
        GameUI::Instance()->Hint();
        Frames(1);
        ASSERT_EQ(Events("hint").size(), hints + 2);

        Start(next, /*ai=*/true);
        if (next == 3) {
            EXPECT_EQ(gc->side(0), first) << "the same size keeps its pieces";
        }
        // There are n + 1 rows of n lying sides and as many upright ones: 24 at size 3, 40 at size
        // 4.
        EXPECT_EQ(gc->sideCount(), 2 * next * (next + 1));
        const engine::DrawList shown = settle(world);
        engine::World fresh("fresh");
        // StartSingleplayerGame takes no world, so this scope aims it at the new one until the
        // pass ends. That is why the first world's frame is drawn before it.
        engine::World::Scope freshScope(fresh);
        // Screen and frame rate have to match, or the two frames would differ for reasons that
        // have nothing to do with leftover marks.
        fresh.screen() = world.screen();
        fresh.SetFixedRate(60);
        BuildGameScene(fresh, SceneOptions{.sounds = false});
        ASSERT_TRUE(StartSingleplayerGame(next, true, false));
        EXPECT_TRUE(settle(fresh) == shown) << "the board looks as one built for this game";
    }
    gc->side(0)->OnClick();
    // No frame has run since the click, so the computer has not answered and there is just one
    // move.
    EXPECT_EQ(gc->moves().size(), 1u) << "the pieces take touches again";
}

TEST_F(GameExtrasTest, TheMenuOffersContinueOnlyWhileAOneDeviceGameIsSaved) {
    engine::GameObject* button = world.Find("Scene/Canvas/MainMenuUI/MenuPanel/Buttons/ContinueButton");
    EXPECT_FALSE(button->activeSelf());
    Start(3, /*ai=*/true);
    gc->side(0)->OnClick();
    Seconds(1);
    // Showing the menu leaves the saved game alone; Clear, further down, is what gives it up.
    MainMenuUI::Instance()->Show();
    EXPECT_TRUE(button->activeSelf());
    MainMenuUI::Instance()->Continue();
    EXPECT_EQ(gc->moves().size(), 2u) << "the person's side and the computer's answer";
    gc->Clear();  // quitting to the menu abandons it
    MainMenuUI::Instance()->Show();
    EXPECT_FALSE(button->activeSelf());
}

TEST_F(GameExtrasTest, TheResultsReplayStepsThroughTheGameOnItsOwnBar) {
    Start(2);
    PlayInIdOrder();
    ASSERT_EQ(gc->gameState, GameController::GameState::Ended);
    Press("ResultPanel/ReplayButton");
    Frames(1);
    ASSERT_TRUE(gc->replaying());
    EXPECT_TRUE(world.Find("Scene/Canvas/GameUI/ReplayBar")->activeSelf());
    EXPECT_FALSE(world.Find("Scene/Canvas/GameUI/ToolBar")->activeSelf());
    // The replay starts from an empty board, so three steps forward give the first three moves,
    // and one back drops the last of them.
    for (int i = 0; i < 3; ++i) Press("ReplayBar/ReplayNextButton");
    EXPECT_EQ(gc->moves(), (std::vector<int>{0, 1, 2}));
    Press("ReplayBar/ReplayBackButton");
    EXPECT_EQ(gc->moves(), (std::vector<int>{0, 1}));
    gc->side(5)->OnClick();
    EXPECT_EQ(gc->moves().size(), 2u) << "a replay takes no touches";
    Press("ReplayBar/ReplayPlayButton");
    // A board of size 2 has 12 sides. Twelve waits and a second to spare would cover the whole
    // game, and only ten moves are left from here.
    Seconds(12 * GameController::REPLAY_STEP_WAIT + 1);
    EXPECT_EQ(gc->gameState, GameController::GameState::Ended) << "playing runs to the end";
    EXPECT_EQ(gc->Store().RecordNames().size(), 1u) << "the replay kept no record of its own";
}

}  // namespace
}  // namespace quenlit::test
