// Usage events from the game to the server: dropped until the dependency check has
// passed, never kept after a failed one, queued in a file that outlives a crash and is
// uploaded on the next start, and gone when the player stops sharing them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/analytics/AnalyticsClient.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "services/Analytics.h"
#include "support/GameProcesses.h"
#include "support/ShellDevice.h"
#include "support/ServiceServer.h"
#include "util/Config.h"

namespace quenlit::test {
namespace {

namespace fs = std::filesystem;
using platform::AnalyticsClient;

// The endpoint points at a port nothing listens on, so uploads fail and events stay queued.
class AnalyticsShell : public ::testing::Test {
protected:
    AnalyticsShell() : dir(fs::temp_directory_path() / ("quenlit-analytics-" + std::to_string(::getpid()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::create_directories(dir);
        Config::Apply(Config::ENDPOINT, "http://127.0.0.1:" + std::to_string(ServiceServer::UnusedPort()));
    }
    ~AnalyticsShell() override {
        Config::ResetToDefaults();
        fs::remove_all(dir);
    }
    // Frames until the check's outcome has arrived (it runs on another thread).
    static bool StepUntilReady(ShellDevice& d) {
        for (int i = 0; i < 500 && !Analytics::analyticsReady(); ++i) {
            d.Run({"frames 1"});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Analytics::analyticsReady();
    }
    static std::vector<std::string> Kept(const ShellDevice& d) {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : d.Events("analytics")) out.push_back(ShellDevice::Text(e, "kept"));
        return out;
    }
    fs::path dir;
};

TEST_F(AnalyticsShell, AnEventBeforeTheCheckIsDroppedAndLaterOnesAreQueuedAtOnce) {
    ShellDevice d({1080, 1920, 420, -2}, (dir / "prefs.txt").string());
    d.Run({"call MainMenuUI.MoreGames"});
    ASSERT_TRUE(StepUntilReady(d));
    ASSERT_NE(Analytics::Instance()->app(), nullptr);
    d.Run({"call MainMenuUI.Rate", "call MainMenuUI.MoreGames"});
    EXPECT_EQ(Kept(d), (std::vector<std::string>{"false", "true", "true"}));
    // Both lines are in the file before any frame or upload.
    std::ifstream in(dir / "prefs.analytics");
    std::string first, second;
    ASSERT_TRUE(std::getline(in, first) && std::getline(in, second));
    EXPECT_EQ(platform::AnalyticsQueue::Parse(first)->name, "RateApp");
    EXPECT_EQ(platform::AnalyticsQueue::Parse(second)->param, "Clicked");
}

TEST_F(AnalyticsShell, AFailedCheckKeepsNothingForTheWholeRun) {
    std::ofstream(dir / "blocker") << "a file where the data folder should be";
    ShellDevice d({1080, 1920, 420, -2}, (dir / "blocker" / "prefs.txt").string());
    for (int i = 0; i < 30; ++i) {
        d.Run({"call MainMenuUI.MoreGames", "frames 2"});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(Analytics::analyticsReady());
    for (const std::string& kept : Kept(d)) EXPECT_EQ(kept, "false");
    EXPECT_TRUE(d.Events("analytics-upload").empty());
    EXPECT_TRUE(d.IsOpen("MainMenuUI"));
}

TEST_F(AnalyticsShell, StoppingSharingDeletesTheQueueAndKeepsNothingUntilSwitchedBackOn) {
    ShellDevice d({1080, 1920, 420, -2}, (dir / "prefs.txt").string());
    ASSERT_TRUE(StepUntilReady(d));
    d.Run({"call MainMenuUI.Rate", "call MainMenuUI.Settings", "set UsageStatisticsToggle off"});
    EXPECT_FALSE(fs::exists(dir / "prefs.analytics"));
    d.Run({"call MainMenuUI.Rate"});  // as the menu's button would, with sharing off
    d.Run({"set UsageStatisticsToggle on", "call MainMenuUI.Rate"});
    EXPECT_EQ(Kept(d), (std::vector<std::string>{"true", "false", "true"}));
    EXPECT_EQ(AnalyticsClient::Instance()->pendingCount(), 1u);
}

// Real processes: one killed outright with an event queued, the next start uploads it.
class AnalyticsProcesses : public GameProcesses {};

TEST_F(AnalyticsProcesses, AQueuedEventSurvivesAKillAndTheNextStartUploadsEveryEventOnce) {
    if (!ServiceServer::Available()) GTEST_SKIP() << "no quenlit-server in this build";
    std::string nowhere = "endpoint=http://127.0.0.1:" + std::to_string(ServiceServer::UnusedPort());
    pid_t first = Start("a", "frames 30\ncall MainMenuUI.Rate\nwait 600\n", {nowhere});
    ASSERT_TRUE(WaitForLog("a", R"("param":"Clicked","value":"","kept":true)", 20)) << Read("a.err");
    Kill(first);
    ASSERT_NE(Read("a.prefs.analytics").find("RateApp"), std::string::npos);

    ServiceServer server(dir / "server");
    ASSERT_TRUE(server.Start());
    pid_t second = Start("a", "frames 30\ncall MainMenuUI.MoreGames\ncall MainMenuUI.MoreGames\nframes 30\nquit\n",
                         {"endpoint=" + server.httpUrl()});
    ASSERT_EQ(Wait(second, 30), 0) << Read("a.err");
    EXPECT_EQ(Read("a.prefs.analytics"), "");
    std::string report = server.Report("analytics");
    EXPECT_NE(report.find(R"({"count":2,"name":"MoreGames","param":"Clicked","value":""})"), std::string::npos) << report;
    EXPECT_NE(report.find(R"({"count":1,"name":"RateApp","param":"Clicked","value":""})"), std::string::npos) << report;
}

}  // namespace
}  // namespace quenlit::test
