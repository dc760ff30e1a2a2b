/*
 * Plays games through harness lines, saves the record each one leaves, and replays it on a second
 * device that must log the same game events. Each `Device` owns a World, a harness and the list of
 * events its log sink collected, so two can be compared side by side. `GameController::Instance()`
 * is reached with a World scope open, which picks the device meant. A damaged or absent record
 * must be refused before such an event is logged.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/Harness.h"
#include "core/GameController.h"
#include "core/Side.h"
#include "engine/FileStore.h"
#include "engine/World.h"
#include "scene/GameScene.h"

namespace quenlit::test {
namespace {

// One device driven by harness lines, its events kept as "ev field=value ..." without times.
struct Device {
    Device() : harness(world) {
        world.screen() = {1080, 1920, 420, -2};
        world.log().AddSink([this](const engine::LogEvent& e) {
            // Only events of the game itself are kept; the two devices are driven by different
            // commands, so the rest of their logs need not agree.
            if (e.ev != "side" && e.ev != "box" && e.ev != "score" && e.ev != "result" && e.ev != "turn") return;
            std::string line = e.ev;
            for (const auto& [key, value] : e.fields) line += " " + key + "=" + engine::ValueText(value);
            game.push_back(line);
        });
        BuildGameScene(world, SceneOptions{.sounds = false});
    }
    int Run(const std::string& line) {
        bool done = false;
        return harness.Execute(line, done);
    }
    // Declared before `world`, so it is destroyed after it and the log sink has a list to write to
    // for as long as the world lives.
    std::vector<std::string> game;
    engine::World world{"replay-device"};
    Harness harness;
};

class ReplayTest : public ::testing::Test {
protected:
    ~ReplayTest() override { std::filesystem::remove(file); }
    // The process id in the name keeps test processes running at the same time off each other's
    // file.
    std::string file = (std::filesystem::temp_directory_path() / ("quenlit-replay-" + std::to_string(::getpid()) + ".txt")).string();
};

TEST_F(ReplayTest, AReplayLogsTheSameSidesBoxesScoresAndResultAsTheGameItRecords) {
    for (const char* game : {"game size=3 ai=on aistarts=on level=hard", "game size=4 ai=off"}) {
        SCOPED_TRACE(game);
        Device played;
        ASSERT_EQ(played.Run(game), Harness::EXIT_OK);
        std::optional<GameRecord> record;
        {
            engine::World::Scope scope(played.world);
            GameController* gc = GameController::Instance();
            // The person takes the lowest open side whenever it is their turn.
            for (int guard = 0; guard < 5000 && gc->gameState == GameController::GameState::Running; ++guard) {
                int open = 0;
                while (gc->side(open)->clicked()) ++open;
                // On the AI's turn one frame is stepped to let it move. Otherwise the lowest open
                // side is taken: with 0 and 1 clicked, the line is "side 2".
                ASSERT_EQ(played.Run(gc->AIActive && gc->currentPlayer == 1 ? "frames 1" : "side " + std::to_string(open)), Harness::EXIT_OK);
            }
            ASSERT_TRUE(gc->lastRecord());
            record = gc->lastRecord();
            EXPECT_EQ(gc->Store().RecordNames().size(), 1u) << "the finished game was kept";
        }
        // A false result means the write succeeded.
        ASSERT_FALSE(engine::FileStore::WriteAtomically(file, record->Serialize()));
        Device replayed;
        ASSERT_EQ(replayed.Run("replay " + file), Harness::EXIT_OK) << replayed.harness.lastError();
        // Compares count, order and text of the events, so one extra or swapped move fails.
        EXPECT_EQ(replayed.game, played.game);
        engine::World::Scope scope(replayed.world);
        EXPECT_TRUE(GameController::Instance()->Store().RecordNames().empty()) << "a replay keeps no record of its own";
    }
}

TEST_F(ReplayTest, ADamagedRecordIsRefusedWithWhatIsWrong) {
    GameRecord r;
    r.size = 2;
    r.moves = {{0, 0}};
    std::string text = r.Serialize();
    // Changes one letter, "size 2" to "Size 2", after the checksum was made.
    text[text.find("size 2")] = 'S';
    ASSERT_FALSE(engine::FileStore::WriteAtomically(file, text));
    Device d;
    EXPECT_EQ(d.Run("replay " + file), Harness::EXIT_SCRIPT_ERROR);
    EXPECT_NE(d.harness.lastError().find("checksum does not match"), std::string::npos) << d.harness.lastError();
    EXPECT_EQ(d.Run("replay " + file + ".none"), Harness::EXIT_SCRIPT_ERROR);
    EXPECT_NE(d.harness.lastError().find("there is no file"), std::string::npos) << d.harness.lastError();
    EXPECT_TRUE(d.game.empty()) << "nothing was shown";
}

}  // namespace
}  // namespace quenlit::test
