#include <gtest/gtest.h>

#include "core/EventHandler.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "multiplayer/Multiplayer.h"
#include "support/GameFixture.h"

namespace quenlit::test {
namespace {

class ClickRulesTest : public GameFixture {};

TEST_F(ClickRulesTest, DrawnSidesAndBoardsNotRunningIgnoreClicks) {
    Start(3);
    gc->side(0)->OnClick();
    ASSERT_EQ(DrawnSideIds(), (std::vector<int>{0}));
    EXPECT_EQ(gc->currentPlayer, 1);
    gc->side(0)->OnClick();  // already drawn
    gc->gameState = GameController::GameState::Ended;
    gc->side(1)->OnClick();
    gc->gameState = GameController::GameState::Menu;
    gc->side(2)->OnClick();
    EXPECT_EQ(DrawnSideIds(), (std::vector<int>{0}));
    EXPECT_EQ(gc->currentPlayer, 1);
}

TEST_F(ClickRulesTest, WhoMayClickDependsOnTheKindOfGame) {
    Start(3, /*ai=*/true);
    gc->currentPlayer = 1;
    gc->side(0)->OnClick();  // the computer's turn: the person is ignored
    EXPECT_FALSE(gc->side(0)->clicked());

    Start(3, /*ai=*/false);
    gc->side(0)->OnClick();
    gc->side(1)->OnClick();  // two people share the device: both turns are accepted
    EXPECT_TRUE(gc->side(0)->clicked());
    EXPECT_TRUE(gc->side(1)->clicked());

    Start(3);
    gc->gameType = GameController::GameType::Multiplayer;
    {
        MultiplayerParticipant me("AA:AA:AA:AA:AA:AA", "Me", MultiplayerParticipant::Status::Connected);
        me.selectedPlayerId = 2;
        Multiplayer::Instance()->SetMyParticipant(me);
    }
    gc->currentPlayer = 0;
    gc->side(2)->OnClick();
    EXPECT_FALSE(gc->side(2)->clicked());
    gc->currentPlayer = 1;
    gc->side(2)->OnClick();
    EXPECT_TRUE(gc->side(2)->clicked());
    EXPECT_EQ(gc->side(2)->owner(), 1);
}

TEST_F(ClickRulesTest, OneSideClosingTwoBoxesCreditsBothAndAnnouncesOnce) {
    Start(2);
    // Boxes (0,0) and (0,1) each get three sides; side 3 is their shared side.
    Draw({0, 2, 5, 1, 4, 6});
    int before = gc->currentPlayer;
    events.clear();
    gc->side(3)->OnClick();
    std::vector<std::string> order;
    for (auto& e : events)
        if (e.ev == "box" || e.ev == "side" || e.ev == "turn" || e.ev == "score") order.push_back(e.ev);
    EXPECT_EQ(order, (std::vector<std::string>{"side", "box", "score", "box", "score"}));
    // The score climbs one box at a time, as each box is shown.
    const char* mover = before == 0 ? "p0" : "p1";
    auto scores = Events("score");
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(Int(scores[0], mover), 1);
    EXPECT_EQ(Int(scores[1], mover), 2);
    EXPECT_EQ(gc->currentPlayer, before);
    EXPECT_EQ(gc->mPlayerFilledBoxesCount[static_cast<std::size_t>(before)], 2);
}

TEST_F(ClickRulesTest, BoxOrTurnHandlersRunBeforeTheSideClickedOnes) {
    struct Probe {
        std::vector<std::string> seen;
        void Box() { seen.push_back("box"); }
        void Next() { seen.push_back("next"); }
        void Side(int) { seen.push_back("side"); }
    } probe;
    EventHandler::onBoxFilled().Subscribe(Bind<&Probe::Box>(&probe));
    EventHandler::onNextPlayer().Subscribe(Bind<&Probe::Next>(&probe));
    EventHandler::onSideClicked().Subscribe(Bind<&Probe::Side>(&probe));
    Start(2);
    gc->side(0)->OnClick();
    Draw({2, 3});
    probe.seen.clear();
    gc->side(5)->OnClick();  // closes box (0,0)
    EXPECT_EQ(probe.seen, (std::vector<std::string>{"box", "side"}));
    EventHandler::onBoxFilled().Unsubscribe(Bind<&Probe::Box>(&probe));
    EventHandler::onNextPlayer().Unsubscribe(Bind<&Probe::Next>(&probe));
    EventHandler::onSideClicked().Unsubscribe(Bind<&Probe::Side>(&probe));
}

TEST_F(ClickRulesTest, TheFirstPersonMoveSetsTheComputersStartCorner) {
    struct Case {
        int size, id;
        GameController::StartSide expected;
    };
    // 5x5: half = 2. Side 4 is horizontal (row 0, col 4); 2x2: half = 1, side 7 is
    // horizontal (row 1, col 0).
    for (Case c : {Case{5, 4, GameController::StartSide::BottomLeft}, Case{5, 0, GameController::StartSide::BottomRight},
                   Case{5, 59, GameController::StartSide::TopLeft}, Case{5, 55, GameController::StartSide::TopRight},
                   Case{2, 7, GameController::StartSide::TopRight}}) {
        SCOPED_TRACE(c.id);
        Start(c.size);
        gc->AIStartSide = GameController::StartSide::TopLeft;
        gc->side(c.id)->OnClick();
        EXPECT_EQ(gc->AIStartSide, c.expected);
        EXPECT_FALSE(gc->firstMove);
        gc->side(c.id == 0 ? 1 : 0)->OnClick();  // a second move leaves the corner alone
        EXPECT_EQ(gc->AIStartSide, c.expected);
    }
}

TEST_F(ClickRulesTest, WhereHitAreasOverlapTheNearestSideCentreWins) {
    Start(3);
    // Near the dot between side 0 (horizontal, to its right) and side 3 (vertical, below
    // it) both hit areas overlap; a point a little right of the dot and a hair below is
    // nearer side 0's centre.
    constexpr float u = 3.9375f;
    engine::Vec3 dot{-3 * u, 3 * u, 0};
    engine::Camera* cam = engine::Camera::main();
    engine::Ray ray = cam->ScreenPointToRay(cam->WorldToScreenPoint({dot.x + 1.0f, dot.y - 0.8f, 0}));
    gc->CheckSideClick(ray);
    EXPECT_TRUE(gc->side(0)->clicked());
    EXPECT_FALSE(gc->side(3)->clicked());
}

// The hit test looks only near the touch: wherever a touch lands, on and off the board and
// also with the board moved, it finds the side a walk over every collider finds.
TEST_F(ClickRulesTest, TheHitTestNearTheTouchFindsWhatAWalkOverEveryColliderFinds) {
    auto walk = [](const engine::Ray& ray) {
        Side* best = nullptr;
        float bestDistance = 0;
        for (const engine::RaycastHit& hit : engine::RaycastAll(ray)) {
            engine::GameObject& go = hit.collider->gameObject();
            float d = (go.WorldPosition() - ray.origin).Length();
            if (go.tag() == "Side" && (!best || d < bestDistance)) best = go.GetComponent<Side>(), bestDistance = d;
        }
        return best;
    };
    for (int size : {2, 5, 15}) {
        for (engine::Vec3 shift : {engine::Vec3{0, 0, 0}, engine::Vec3{7.3f, -2.1f, 0}}) {
            SCOPED_TRACE(testing::Message() << size << "x" << size << ", board moved by " << shift.x << "," << shift.y);
            Start(size);
            engine::GameObject* board = gc->side(0)->gameObject().parent()->parent();
            board->transform.localPosition = shift;
            // Steps that fall at every offset from the dots; coarser on the big board.
            const float reach = 4.0f * static_cast<float>(size + 1), step = size < 15 ? 0.37f : 1.3f;
            int found = 0;
            for (float y = -reach; y <= reach; y += step) {
                for (float x = -reach; x <= reach; x += step) {
                    engine::Ray ray{{x + shift.x, y + shift.y, -100}, {0, 0, 1}};
                    Side* expected = walk(ray);
                    ASSERT_EQ(gc->SideAt(ray), expected) << "at " << x << "," << y;
                    found += expected != nullptr;
                }
            }
            EXPECT_GT(found, 0);
            board->transform.localPosition = {0, 0, 0};
        }
    }
}

}  // namespace
}  // namespace quenlit::test
