// Results turned into games-service progress, against a real quenlit-server on 127.0.0.1:
// the steps and the unlock at exactly ten wins in a row for each game type, the leaderboard
// points read back from the service, the remembered score when the service has none or
// refuses, the failure events, and nothing at all asked of the service while signed out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Achievements.h"
#include "core/GameController.h"
#include "core/Leaderboard.h"
#include "platform/gamesservice/AchievementsScreen.h"
#include "platform/gamesservice/GamesServiceClient.h"
#include "platform/gamesservice/LeaderboardsScreen.h"
#include "support/HarnessDevice.h"
#include "support/ServiceServer.h"
#include "util/Config.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"

namespace quenlit::test {
namespace {

namespace fs = std::filesystem;
using GameType = GameController::GameType;
using platform::GamesServiceClient;

constexpr int WIN = GameController::GAME_RESULT_WIN;
constexpr int DRAW = GameController::GAME_RESULT_DRAW;
constexpr int LOST = GameController::GAME_RESULT_LOST;

// Fixture for all the tests below. SetUp starts a real server in its own folder, points the config
// at it and signs a fresh account in. Tests then drive the device by script lines or call Result
// directly, and read what happened back from the device's event log, the saved prefs and the
// service itself.
class AchievementsLeaderboard : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip still runs TearDown, with device and server null and dir empty.
        if (!ServiceServer::Available()) GTEST_SKIP() << "this build has no quenlit-server";
        // The process id and test name keep test processes running at the same time out of each
        // other's folders, and a leftover folder is removed so that no old account or score is
        // found.
        dir = fs::temp_directory_path() /
              ("quenlit-progress-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        server = std::make_unique<ServiceServer>(dir / "server");
        ASSERT_TRUE(server->Start());
        // Set before the device is built, so that nothing it starts can read another address.
        Config::Set(Config::SERVICE_URL, server->url());
        device = std::make_unique<HarnessDevice>();
        Run("call GamesService.ShowSignIn");
        Run("call GamesService.CreateAccount Ann secret-Ann");
        // The account is created over the network, so the sign-in shows only after some frames.
        // Every test relies on starting signed in.
        ASSERT_TRUE(Until([&] { return service().IsSignedIn(); })) << Log();
    }
    void TearDown() override {
        // The device goes first, while the server it talks to still runs. Config is shared by the
        // whole process, so ids that a test replaced must be put back for the next one.
        device.reset();
        server.reset();
        Config::ResetToDefaults();
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Try answers with an empty string on success. A failed ASSERT returns from this helper only;
    // the calling test runs on.
    void Run(const std::string& line) { ASSERT_EQ(device->Try({line}), ""); }
    GamesServiceClient& service() { return *GamesServiceClient::Instance(); }
    // Steps the game in wall time until `done` holds (10 s at most).
    bool Until(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the clock and before any frame, so one that already holds
        // returns true at once without stepping the game.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            device->harness->StepFrames(1);
            // Replies arrive in real time, not in frames; the pause gives the server time to
            // answer.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::size_t Count(const std::string& ev) const { return device->Events(ev).size(); }
    // The ends of the service calls, "op id ok" for achievements and "op id score ok" for
    // leaderboards, in order.
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : device->events) {
            if (e.ev != "achievement" && e.ev != "leaderboard") continue;
            std::string line;
            // Keys an event lacks are left out, which gives achievements three words and
            // leaderboards four, as in "post leaderboard_singleplayer 3 true".
            for (const char* key : {"op", "id", "score", "ok"})
                if (e.Find(key)) line.append(line.empty() ? "" : " ").append(HarnessDevice::Text(e, key));
            out.push_back(line);
        }
        return out;
    }
    // The service answers in its own order: compare what was asked, not when it ended.
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    // Counts unlock calls that ended, whether or not the service accepted them.
    std::size_t Unlocks() const {
        return static_cast<std::size_t>(std::count_if(device->events.begin(), device->events.end(), [](const engine::LogEvent& e) {
            return e.ev == "achievement" && HarnessDevice::Text(e, "op") == "unlock";
        }));
    }
    // One "name/param/value" string for each analytics event, in logged order.
    std::vector<std::string> Analytics() const {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : device->Events("analytics"))
            out.push_back(HarnessDevice::Text(e, "name") + "/" + HarnessDevice::Text(e, "param") + "/" + HarnessDevice::Text(e, "value"));
        return out;
    }
    std::string Log() const {
        std::string all;
        for (const engine::LogEvent& e : device->events) all += e.ToJson() + "\n";
        return all;
    }

    // A game of `type` ends with `result`, as the game controller reports it, and every
    // service call it makes has ended: the next game's read then sees this one's post.
    void Result(GameType type, int result) {
        // The two update calls below are given only the result, so the game type has to be chosen
        // first.
        GameController::Instance()->ChooseGameType(type);
        const std::size_t before = Calls().size();
        const bool signedIn = service().IsSignedIn();
        std::size_t calls = 0;
        if (result == WIN) calls += 4;
        // The streak must be read before UpdateAchievements moves it. With 9 stored, 9 + 1 is the
        // tenth win, so 4 steps, 1 unlock and 2 leaderboard calls make 7 to wait for; any other
        // win makes 6, a draw 2 and a loss 0.
        if (result == WIN && Prefs::Load(StreakPref(type), 0) + 1 == Achievements::WINS_IN_A_ROW_TO_UNLOCK) calls += 1;
        if (result != LOST) calls += 2;  // read, then post
        Achievements::UpdateAchievements(result);
        if (result != LOST) Leaderboard::UpdateLeaderboard(result);
        // Signed out, no call will end, and waiting for one would run into the time limit.
        if (!signedIn) calls = 0;
        ASSERT_TRUE(Until([&] { return Calls().size() >= before + calls; })) << Log();
    }
    static const char* StreakPref(GameType type) {
        return type == GameType::Multiplayer ? PREF_ONLINE_GAME_WINS_IN_A_ROW : PREF_SINGLEPLAYER_WINS_IN_A_ROW;
    }
    // The player's own entry as the service holds it (-1: none).
    std::int64_t ServiceScore(const std::string& board) {
        // -2 means no answer yet, which keeps it apart from -1, an answer without an entry. After
        // a timeout -2 is returned and the test has failed.
        std::int64_t score = -2;
        service().LoadScores(board, platform::GamesService::LeaderboardStart::PlayerCentered, 1, platform::GamesService::LeaderboardCollection::Public,
                             platform::GamesService::LeaderboardSpan::AllTime,
                             [&](platform::GamesService::ScoresStatus, const std::vector<platform::ServiceScore>& s) { score = s.size() == 1 ? s[0].value : -1; });
        EXPECT_TRUE(Until([&] { return score != -2; }));
        return score;
    }
    std::vector<platform::ServiceAchievement> ServiceAchievements() {
        std::vector<platform::ServiceAchievement> list;
        // A flag of its own is needed because an empty list can also be an answer.
        bool done = false;
        service().LoadAchievements([&](const platform::ServiceResult&, const std::vector<platform::ServiceAchievement>& l) {
            list = l;
            done = true;
        });
        EXPECT_TRUE(Until([&] { return done; }));
        return list;
    }
    platform::ServiceAchievement Achievement(const std::string& id) {
        // Fetches the list anew on each call, so the state is the service's current one. An
        // unknown id fails the test and yields a default value.
        for (const auto& a : ServiceAchievements())
            if (a.id == id) return a;
        ADD_FAILURE() << "no achievement " << id;
        return {};
    }

    fs::path dir;
    std::unique_ptr<ServiceServer> server;
    std::unique_ptr<HarnessDevice> device;
};

struct Track {
    GameType type;
    const char* name;  // of the analytics events
    // The four achievements each win advances. Tests use the positions: the second is complete at
    // ten steps, the third still counts at eleven.
    std::vector<std::string> steps;
    std::string unlock;
    std::string board;
    const char* rememberedPref;
};

class EachGameType : public AchievementsLeaderboard, public ::testing::WithParamInterface<Track> {};

// The first win finds no entry of the player's on the leaderboard: it posts the remembered
// score (none yet) plus 3 and says the read failed; later wins read the service's score.
TEST_P(EachGameType, TheTenthWinInARowUnlocksOnceADrawAddsOneAndALossOnlyEndsTheStreak) {
    const Track& t = GetParam();
    std::vector<std::string> firstWin;
    for (const std::string& id : t.steps) firstWin.push_back("increment " + id + " true");
    firstWin.push_back("load " + t.board + " 0 false");
    firstWin.push_back("post " + t.board + " 3 true");
    Result(t.type, WIN);
    // The four steps and the leaderboard calls may end in any order, hence the sorting.
    EXPECT_EQ(Sorted(Calls()), Sorted(firstWin));
    EXPECT_EQ(Analytics(), (std::vector<std::string>{std::string(t.name) + "/Leaderboard/LoadScores-failed"}));

    // Stops one short of the unlock: eight more wins bring the streak to 9.
    for (int win = 2; win <= 9; ++win) Result(t.type, WIN);
    EXPECT_EQ(Prefs::Load(StreakPref(t.type), 0), 9);
    EXPECT_EQ(Unlocks(), 0u);
    EXPECT_FALSE(Achievement(t.unlock).unlocked);
    Result(t.type, WIN);
    EXPECT_EQ(Unlocks(), 1u);
    EXPECT_TRUE(Achievement(t.unlock).unlocked);
    // The post waits for the read and so is expected last; ten wins at 3 points make 30.
    EXPECT_EQ(Calls().back(), "post " + t.board + " 30 true");
    Result(t.type, WIN);
    EXPECT_EQ(Unlocks(), 1u) << "the eleventh win does not unlock again";
    // Eleven wins at 6 calls each plus the single unlock: 67.
    EXPECT_EQ(Calls().size(), 11u * 6 + 1);
    EXPECT_EQ(Prefs::Load(StreakPref(t.type), 0), 11);
    EXPECT_EQ(Achievement(t.steps[2]).currentSteps, 11);
    EXPECT_EQ(Achievement(t.steps[1]).unlocked, true) << "ten steps complete it";

    Result(t.type, DRAW);
    // The default of -1 shows that 0 was really stored, not merely missing.
    EXPECT_EQ(Prefs::Load(StreakPref(t.type), -1), 0);
    // Eleven wins give 33, and the draw adds 1.
    EXPECT_EQ(Calls().back(), "post " + t.board + " 34 true");
    const std::size_t beforeLoss = Calls().size();
    Result(t.type, WIN);
    Result(t.type, LOST);
    EXPECT_EQ(Prefs::Load(StreakPref(t.type), -1), 0);
    // The 6 calls all belong to the win played just before the loss.
    EXPECT_EQ(Calls().size(), beforeLoss + 6) << "a loss asks the service for nothing";
    // 34 after the draw plus 3 for the last win; the loss takes nothing away.
    EXPECT_EQ(ServiceScore(t.board), 37);
    EXPECT_EQ(Prefs::Load(t.rememberedPref, 0), 37);
    EXPECT_EQ(Analytics().size(), 1u) << "successes are not logged";
}

INSTANTIATE_TEST_SUITE_P(
    AchievementsLeaderboard, EachGameType,
    ::testing::Values(Track{GameType::Singleplayer, "Singleplayer",
                            {"achievement_practise_is_the_basis", "achievement_warming_up", "achievement_computer_tremble", "achievement_machine"},
                            "achievement_the_brain", "leaderboard_singleplayer", PREF_SINGLEPLAYER_LEADERBOARD_SCORE},
                      Track{GameType::Multiplayer, "Multiplayer",
                            {"achievement_beginning_of_the_way", "achievement_multiplayer_hobby", "achievement_be_aware", "achievement_rather_avoid"},
                            "achievement_pro", "leaderboard_online_game", PREF_ONLINE_GAME_LEADERBOARD_SCORE}),
    [](const ::testing::TestParamInfo<Track>& p) { return std::string(p.param.name); });

// Two people on one device: player 0's win, played to its last box, reaches the service.
TEST_F(AchievementsLeaderboard, AOneDeviceGamePlayedToItsEndAdvancesTheServiceForPlayerOnesWin) {
    Run("game size=2 ai=off");
    // Player 0 closes all four boxes: side 5 closes the first, 6 the second, 10 the third and 11
    // the last. Closing a box keeps the turn, so the order of the sides decides who owns what.
    for (int side : {0, 2, 1, 3, 5, 4, 7, 6, 8, 9, 10, 11}) Run("side " + std::to_string(side));
    ASSERT_EQ(device->Events("result").size(), 1u);
    ASSERT_TRUE(Until([&] { return Calls().size() == 6; })) << Log();
    EXPECT_EQ(Calls().front(), "increment achievement_practise_is_the_basis true");
    EXPECT_EQ(Calls().back(), "post leaderboard_singleplayer 3 true");
    EXPECT_EQ(Prefs::Load(PREF_SINGLEPLAYER_WINS_IN_A_ROW, 0), 1);
}

TEST_F(AchievementsLeaderboard, SignedOutTheStreaksStillMoveButNothingReachesTheServiceOrTheRememberedScores) {
    // One win short of the unlock, so the next win would ask for it if signed in.
    Prefs::Save(PREF_SINGLEPLAYER_WINS_IN_A_ROW, 9);
    Prefs::Save(PREF_SINGLEPLAYER_LEADERBOARD_SCORE, 5);
    Run("call GamesService.SignOut");
    // Counted after signing out, so that the sign-out's own events do not disturb the comparison.
    const std::size_t serviceEvents = Count("service");
    Result(GameType::Singleplayer, WIN);
    EXPECT_EQ(Prefs::Load(PREF_SINGLEPLAYER_WINS_IN_A_ROW, 0), 10) << "the tenth win, and no unlock to show for it";
    Result(GameType::Multiplayer, WIN);
    Result(GameType::Multiplayer, DRAW);
    EXPECT_EQ(Prefs::Load(PREF_ONLINE_GAME_WINS_IN_A_ROW, -1), 0);
    // Signed out, Result waits for nothing; these frames give a stray call time to show up.
    device->harness->StepFrames(30);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Analytics().empty());
    EXPECT_EQ(Count("service"), serviceEvents);
    // Still 5, not 8: the win's 3 points are not added while signed out.
    EXPECT_EQ(Prefs::Load(PREF_SINGLEPLAYER_LEADERBOARD_SCORE, 0), 5);
    EXPECT_EQ(Prefs::Load(PREF_ONLINE_GAME_LEADERBOARD_SCORE, -1), -1) << "never written";
}

TEST_F(AchievementsLeaderboard, TheMainMenuOpensTheServiceScreensWhileSignedInAndOffersSignInOtherwise) {
    Run("call MainMenuUI.Achievements");
    // The cast gives null both for no open screen and for one of another type, so this checks
    // both.
    EXPECT_NE(dynamic_cast<platform::AchievementsScreen*>(service().OpenScreen()), nullptr);
    Run("call GamesService.Close");
    Run("call MainMenuUI.Leaderboard");
    EXPECT_NE(dynamic_cast<platform::LeaderboardsScreen*>(service().OpenScreen()), nullptr);
    Run("call GamesService.Close");
    EXPECT_FALSE(device->IsOpen("MainMenuUI/TopPanel/SignInButton"));

    Run("call GamesService.SignOut");
    for (const char* button : {"MainMenuUI.Achievements", "MainMenuUI.Leaderboard"}) {
        Run(std::string("call ") + button);
        EXPECT_EQ(service().OpenScreen(), nullptr) << button;
    }
    EXPECT_TRUE(device->IsOpen("MainMenuUI/TopPanel/SignInButton"));
    ASSERT_GE(Count("toast"), 1u) << "the second waits for the first to pass";
    EXPECT_EQ(HarnessDevice::Text(device->Events("toast")[0], "text"), "Not signed in");
}

// Ids the service does not know stand for a service that refuses: each failure is its
// analytics event, named after the game type, and the remembered score goes on ahead.
TEST_F(AchievementsLeaderboard, WhatTheServiceRefusesIsLoggedAndTheRememberedScoreIsPostedInstead) {
    // One replaced id is a step and the other the unlock of the multiplayer game, so each kind of
    // achievement call fails once while the other three steps succeed.
    Config::Set(Config::ACHIEVEMENT_1, "achievement_nobody_has");
    Config::Set(Config::ACHIEVEMENT_9, "achievement_nobody_has");
    Config::Set(Config::LEADERBOARD_ONLINE_GAME, "leaderboard_nobody_has");
    // A streak of 9 makes the single win below try the unlock as well.
    Prefs::Save(PREF_ONLINE_GAME_WINS_IN_A_ROW, 9);
    // The read fails, so the post builds on this value: 7 + 3 = 10.
    Prefs::Save(PREF_ONLINE_GAME_LEADERBOARD_SCORE, 7);
    Result(GameType::Multiplayer, WIN);
    EXPECT_EQ(Sorted(Calls()), Sorted({"increment achievement_nobody_has false", "increment achievement_multiplayer_hobby true",
                                                 "increment achievement_be_aware true", "increment achievement_rather_avoid true",
                                                 "unlock achievement_nobody_has false", "load leaderboard_nobody_has 0 false",
                                                 "post leaderboard_nobody_has 10 false"}));
    EXPECT_EQ(Sorted(Analytics()), Sorted({"Multiplayer/Achievements/IncrementAchievement-failed", "Multiplayer/Achievements/UnclockAchievement-failed",
                                           "Multiplayer/Leaderboard/LoadScores-failed", "Multiplayer/Leaderboard/PostScore-failed"}));
    EXPECT_EQ(Prefs::Load(PREF_ONLINE_GAME_LEADERBOARD_SCORE, 0), 10) << "kept though the service has not got it";
    EXPECT_EQ(Prefs::Load(PREF_SINGLEPLAYER_LEADERBOARD_SCORE, -1), -1) << "the other leaderboard's is not touched";
}

}  // namespace
}  // namespace quenlit::test
