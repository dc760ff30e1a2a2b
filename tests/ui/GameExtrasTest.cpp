#include <gtest/gtest.h>

#include "engine/SpriteRenderer.h"
#include "engine/Widgets.h"
#include "support/GameFixture.h"
#include "ui/MainMenuUI.h"

namespace quenlit::test {
namespace {

class GameExtrasTest : public GameFixture {
protected:
    // A control pressed as a person would.
    void Press(const char* path) { world.Find(std::string("Scene/Canvas/GameUI/") + path)->GetComponent<engine::Button>()->onClick.front()(); }
    // Two people fill the board in side id order.
    void PlayInIdOrder() {
        for (int id = 0; id < gc->sideCount(); ++id) gc->side(id)->OnClick();
        Frames(2);
    }
    engine::GameObject* Mark() { return world.Find("Scene/Board/LastMove"); }
};

TEST_F(GameExtrasTest, TheTallyCountsEachGameWonAcrossRematchesAndStartsAgainFromTheMenu) {
    std::array<int, 2> expected{0, 0};
    for (int size : {2, 3, 3}) {
        Start(size);
        PlayInIdOrder();
        const auto& score = gc->board().score;
        if (score[0] != score[1]) ++expected[score[0] > score[1] ? 0 : 1];
        ASSERT_FALSE(Events("tally").empty());
        const engine::LogEvent last = Events("tally").back();
        EXPECT_EQ(Int(last, "p0"), expected[0]);
        EXPECT_EQ(Int(last, "p1"), expected[1]);
        EXPECT_EQ(TextAt("Panel/Tally"), std::to_string(expected[0]) + " - " + std::to_string(expected[1]));
    }
    EXPECT_EQ(Events("tally").size(), 3u) << "one at each result";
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
    gc->Undo();
    EXPECT_EQ(Mark()->WorldPosition().x, gc->side(3)->gameObject().WorldPosition().x) << "the glow follows an undo";
    EXPECT_EQ(Mark()->transform.localRotationZ, 90) << "side 3 stands upright";
    EXPECT_EQ(box->label, "");
    gc->side(5)->OnClick();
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

TEST_F(GameExtrasTest, TheMenuOffersContinueOnlyWhileAOneDeviceGameIsSaved) {
    engine::GameObject* button = world.Find("Scene/Canvas/MainMenuUI/MenuPanel/Buttons/ContinueButton");
    EXPECT_FALSE(button->activeSelf());
    Start(3, /*ai=*/true);
    gc->side(0)->OnClick();
    Seconds(1);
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
    for (int i = 0; i < 3; ++i) Press("ReplayBar/ReplayNextButton");
    EXPECT_EQ(gc->moves(), (std::vector<int>{0, 1, 2}));
    Press("ReplayBar/ReplayBackButton");
    EXPECT_EQ(gc->moves(), (std::vector<int>{0, 1}));
    gc->side(5)->OnClick();
    EXPECT_EQ(gc->moves().size(), 2u) << "a replay takes no touches";
    Press("ReplayBar/ReplayPlayButton");
    Seconds(12 * GameController::REPLAY_STEP_WAIT + 1);
    EXPECT_EQ(gc->gameState, GameController::GameState::Ended) << "playing runs to the end";
    EXPECT_EQ(gc->Store().RecordNames().size(), 1u) << "the replay kept no record of its own";
}

}  // namespace
}  // namespace quenlit::test
