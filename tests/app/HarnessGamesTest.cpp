/*
 * Plays whole games inside the test process by feeding script lines to a Harness, then judges them
 * from the events the world logged. The fixture builds the scene and collects the events; PlayGame
 * drives one game to its end, and a Referee goes through the collected log afterwards. Other tests
 * cover how `until` waits and what it still remembers, the errors for bad lines, and the menu
 * before the first step. Seeds are fixed, so the person's choices come from the same number
 * sequence in each run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "app/Harness.h"
#include "core/GameController.h"
#include "core/Side.h"
#include "engine/World.h"
#include "scene/GameScene.h"
#include "support/Referee.h"

namespace quenlit::test {
namespace {

// A device driven only through harness commands, as a script would drive it.
class HarnessGamesTest : public ::testing::Test {
protected:
    // The sink is added before the scene is built, so events logged during the build are collected
    // too.
    HarnessGamesTest() : harness(world) {
        world.screen() = {1080, 1920, 420, -2};
        world.log().AddSink([this](const engine::LogEvent& e) { events.push_back(e); });
        BuildGameScene(world, SceneOptions{.sounds = false});
    }
    // Runs one line that must succeed. A failed ASSERT leaves only this function, so the calling
    // test records the failure and carries on.
    void Run(const std::string& line) {
        bool done = false;
        ASSERT_EQ(harness.Execute(line, done), Harness::EXIT_OK) << line << ": " << harness.lastError();
    }
    // Plays one game to its end; the person's sides are picked by a seeded generator
    // and sent as touches at the side's place on screen.
    void PlayGame(int size, bool ai, bool aiStarts, std::uint32_t& seed, const std::string& level = "") {
        // `level` is glued on as it is and must bring its own leading space, as in " level=hard".
        Run("game size=" + std::to_string(size) + " ai=" + (ai ? "on" : "off") + " aistarts=" + (aiStarts ? "on" : "off") + level);
        engine::World::Scope scope(world);
        GameController* gc = GameController::Instance();
        // The guard turns a game that never ends into a failure at the ASSERT below instead of an
        // endless loop.
        for (int guard = 0; guard < 20000 && gc->gameState == GameController::GameState::Running; ++guard) {
            // Player 1 is the computer whoever starts. On its turn only time is stepped, one frame
            // at a go, until it has moved.
            if (ai && gc->currentPlayer == 1) {
                Run("frames 1");
                continue;
            }
            // Collected anew for each move, since the computer draws sides as well. A running game
            // must still have an open side, because the choice below divides by the number of
            // them.
            std::vector<int> open;
            for (int id = 0; id < gc->sideCount(); ++id)
                if (!gc->side(id)->clicked()) open.push_back(id);
            // Unsigned arithmetic wraps at 32 bits, and the low bits of such a generator repeat
            // quickly, so the choice skips the lowest eight. From 12345 the seed becomes 87628868,
            // shifted 342300; with 12 open sides that picks index 0. The caller's seed moves on,
            // so the next game differs.
            seed = seed * 1664525u + 1013904223u;
            Run("side " + std::to_string(open[(seed >> 8) % open.size()]));
        }
        ASSERT_EQ(gc->gameState, GameController::GameState::Ended) << "size " << size;
    }

    std::vector<engine::LogEvent> events;  // before the World: it logs while it winds down
    engine::World world{"harness-device"};
    Harness harness;
};

TEST_F(HarnessGamesTest, EveryBoardSizeWithAndWithoutTheComputerFollowsTheRules) {
    std::uint32_t seed = 12345;
    for (int size = 2; size <= 15; ++size) {
        PlayGame(size, false, false, seed);
        PlayGame(size, true, false, seed);
        PlayGame(size, true, true, seed);
    }
    Referee referee;
    std::vector<std::string> problems = referee.Check(events);
    // Only the first 20 problems are printed, as one broken rule can show up in a great many
    // moves.
    for (std::size_t i = 0; i < problems.size() && i < 20; ++i) ADD_FAILURE() << problems[i];
    // 14 sizes with three games each make 42. This and the next check keep an empty problem list
    // from passing when the referee had little or nothing to look at.
    EXPECT_EQ(referee.gamesChecked(), 14 * 3);
    EXPECT_GT(referee.computerMovesChecked(), 1000);
}

TEST_F(HarnessGamesTest, ScriptedRematchesKeepTheComputersCornerAndStartClean) {
    std::uint32_t seed = 99;
    PlayGame(5, true, false, seed);
    Run("tap RematchButton");  // through the real pointer path
    engine::World::Scope scope(world);
    GameController* gc = GameController::Instance();
    EXPECT_EQ(gc->gameState, GameController::GameState::Running);
    // The finished game left boxes counted for the players; the rematch must start from zero.
    EXPECT_EQ(gc->mPlayerFilledBoxesCount, (std::array<int, 2>{0, 0}));
    PlayGame(4, true, true, seed);
    Referee referee;
    std::vector<std::string> problems = referee.Check(events);
    for (auto& p : problems) ADD_FAILURE() << p;
    // The 5-board, the rematch, which the next game command cuts short, and the 4-board.
    EXPECT_EQ(referee.gamesChecked(), 3);
}

TEST_F(HarnessGamesTest, UntilSeesTheEventsOfThePreviousCommandAndTimesOut) {
    Run("game size=3 ai=on aistarts=off");
    Run("side 0");
    // The side was drawn by the command before, so `until` must also look at events already logged
    // and not only at coming ones.
    Run("until ev=side player=0");
    Run("until ev=side player=1 timeout=1");
    Run("until ev=turn player=0");
    Run("call GameController.OpponentSideClick 0");  // already drawn: reported, not drawn again
    Run("until ev=error code~=already method~=Opponent");  // fields that contain a text
    bool done = false;
    // Waiting in vain has its own code, apart from that of a faulty line, so a script can tell the
    // two failures apart.
    EXPECT_EQ(harness.Execute("until ev=error code~=no-such-code timeout=0.2", done), Harness::EXIT_TIMEOUT);
    EXPECT_EQ(harness.Execute("until ev=result timeout=0.5", done), Harness::EXIT_TIMEOUT);
    EXPECT_NE(harness.lastError().find("ev=result"), std::string::npos);
}

// A long script must not keep every event it ever logged: only what `until` still sees.
TEST_F(HarnessGamesTest, ALongScriptHoldsOnlyTheEventsUntilCanStillSee) {
    std::uint32_t seed = 7;
    for (int i = 0; i < 3; ++i) PlayGame(6, false, false, seed);
    // The fixture's own list keeps everything and shows how much was logged; the harness may hold
    // only a small part of it.
    EXPECT_GT(events.size(), 500u);
    EXPECT_LT(harness.heldEvents(), 40u);
    Run("game size=3");
    Run("side 4");
    // With no time to wait, only an event still held from the previous command can satisfy this.
    Run("until ev=side id=4 timeout=0");  // the previous command's events are still there
}

TEST_F(HarnessGamesTest, TheStrongerLevelsPlayWholeGamesToTheirResult) {
    std::uint32_t seed = 777;
    for (const char* level : {"hard", "expert"}) {
        for (int size : {2, 4, 15}) {
            SCOPED_TRACE(testing::Message() << level << " " << size);
            // Without this the counts below would include the boxes and results of earlier rounds.
            events.clear();
            // The computer starts only on the odd size, 15, so both orders are played at each
            // level.
            PlayGame(size, true, size % 2 == 1, seed, std::string(" level=") + level);
            engine::World::Scope scope(world);
            EXPECT_EQ(GameController::Instance()->opponentLevel, *ParseOpponentLevel(level));
            int boxes = 0;
            for (const engine::LogEvent& e : events) boxes += e.ev == "box";
            // Each box is logged once, giving 4, 16 and 225 for the three sizes.
            EXPECT_EQ(boxes, size * size);
            int results = 0;
            for (const engine::LogEvent& e : events) results += e.ev == "result";
            EXPECT_EQ(results, 1);
        }
    }
    // The last game was on expert, so this also shows that a level does not carry over to the next
    // game.
    Run("game size=3 ai=on");
    engine::World::Scope scope(world);
    EXPECT_EQ(GameController::Instance()->opponentLevel, OpponentLevel::Classic) << "classic when absent";
}

TEST_F(HarnessGamesTest, BadLinesAreClearErrors) {
    Run("game size=3");
    // Two objects of one name under different parents make the bare name ambiguous for the `tap
    // Twin` case.
    world.root().AddChild("A")->AddChild("Twin");
    world.root().AddChild("B")->AddChild("Twin");
    struct Case {
        const char* line;
        const char* says;
    };
    // The same harness takes the whole list, so a refused line must also leave it able to judge
    // the next one.
    for (Case c : {Case{"jump 3", "unknown command"}, Case{"side 99", "no such side"}, Case{"side x", "side id"},
                   Case{"game size=16", "2 to 15"}, Case{"game size=1", "2 to 15"}, Case{"game ai=maybe", "on or off"}, Case{"game level=master", "classic, hard or expert"},
                   Case{"tap NoSuchThing", "no active object"}, Case{"tap Twin", "matches 2 objects"}, Case{"call Nobody.Nothing", "unknown operation"},
                   Case{"call GameUI.Rematch now", "takes no arguments"}, Case{"call GameController.OpponentSideClick x", "one side id"},
                   Case{"wait -1", "seconds"}, Case{"frames many", "whole number"}, Case{"key enter", "key back"}, Case{"until player=1", "ev=NAME"},
                   Case{"drag 1 2 3", "X1 Y1 X2 Y2"}, Case{"drag 1 2 3 4 0", "at least 1"}, Case{"pinch 5 5 0 4", "factor"},
                   Case{"wheel 5 5 lots", "notches"}, Case{"controls now", "takes nothing"}}) {
        SCOPED_TRACE(c.line);
        bool done = false;
        EXPECT_EQ(harness.Execute(c.line, done), Harness::EXIT_SCRIPT_ERROR);
        EXPECT_NE(harness.lastError().find(c.says), std::string::npos) << harness.lastError();
    }
}

}  // namespace
}  // namespace quenlit::test

namespace quenlit::test {
namespace {

TEST_F(HarnessGamesTest, AScriptsFirstLineAlreadyFindsTheMenuInPlace) {
    // Nothing has been stepped yet: the menu must already be the active screen, or it
    // would be shown over whatever the first lines open.
    Run("call MainMenuUI.Singleplayer");
    // Starting the game must close both menu screens: Resolve gives null for them and finds only
    // the game's own screen.
    Run("tap PlayButton");
    std::string err;
    EXPECT_EQ(harness.Resolve("GameSetupUI", err), nullptr);
    EXPECT_EQ(harness.Resolve("MainMenuUI", err), nullptr);
    EXPECT_NE(harness.Resolve("GameUI", err), nullptr) << err;
}

}  // namespace
}  // namespace quenlit::test
