/*
 * Follows an error report from the call to Error through its log event, its toast and its post to
 * the server. A report whose post fails goes into a preference string, and the next successful
 * connectivity test empties that string and posts the reports again. The helpers steer this by
 * moving the endpoint between a closed address and the fixture's server, while the address used by
 * the connectivity test is left alone. Waits compare counts of finished requests, so a baseline
 * has to be taken before the action it measures. The last tests check that stored reports reach
 * the disk and that the preference store's own failures arrive as errors.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "multiplayer/Multiplayer.h"
#include "support/WebFixture.h"
#include "util/Error.h"
#include "ui/GameManager.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"

namespace quenlit::test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

class ErrorReportTest : public WebFixture {
protected:
    std::string stored() const { return Prefs::Load(PREF_ERROR, PREF_ERROR_DEFAULT); }
    // (script, method, message) of every report the server received, sorted: resends
    // travel side by side and may arrive in either order.
    std::vector<std::vector<std::string>> received() const {
        std::vector<std::vector<std::string>> out;
        for (auto& r : server.RequestsTo("/app/error")) out.push_back({r.Field("s"), r.Field("m"), r.Field("ms")});
        std::sort(out.begin(), out.end());
        return out;
    }
    // Reports raised one after another while the endpoint cannot be reached.
    void RaiseOffline(std::initializer_list<std::vector<std::string>> reports) {
        // Moves the endpoint alone, so a connectivity test can still succeed while posts fail.
        // Waiting for one post to fail before raising the next makes the stored order equal the
        // order raised. The endpoint points at the server again on return.
        Config::Set(Config::ENDPOINT, ClosedAddress());
        for (auto& r : reports) {
            std::size_t failed = FailedPosts();
            Error(r[0], r[1], r[2]);
            ASSERT_TRUE(UntilDone("/app/error", failed + 1));
        }
        Config::Set(Config::ENDPOINT, server.url());
    }
    // Counts every finished post to the error address, whether it succeeded or not, since the
    // start of the test or the last clearing of the events. Adding 1 gives the count to wait for
    // after one more post.
    std::size_t FailedPosts() const {
        std::size_t n = 0;
        for (auto& e : Events("http-done"))
            if (std::get<std::string>(*e.Find("url")).ends_with("/app/error")) ++n;
        return n;
    }
    // A successful connectivity test, and the resends it starts, run to their end.
    void ReconnectAndResend(std::size_t expectedPosts) {
        TestInternetConnection();
        // The count covers the whole test, not just this call. The two frames after it let the
        // game deal with the replies before the store is read.
        ASSERT_TRUE(FramesUntil([&] { return server.RequestsTo("/app/error").size() >= expectedPosts; }));
        Frames(2);
    }
    // What the store held at the moment a resend began, one entry for each; filled by the log sink
    // of the test that needs it.
    std::vector<std::string> storedAtResend;
    void TestInternetConnection() {
        // A finished request to any address ends this wait, so no other request should be under
        // way when this is called.
        std::size_t tests = Events("http-done").size();
        GameManager::Instance()->TestInternetConnection();
        ASSERT_TRUE(FramesUntil([&] { return Events("http-done").size() > tests; }));
    }
};

TEST_F(ErrorReportTest, AnErrorPostsItsReportInTheEndpointsFieldOrderAndShowsTheShortToast) {
    StartUp();
    Error("GameController", "ExecAI", "side-second-try-null");
    ASSERT_TRUE(UntilDone("/app/error"));
    auto posts = server.RequestsTo("/app/error");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    engine::Platform& p = world.platform();
    // The fields are compared as an ordered list, so one moved, added or dropped fails the test.
    // The values gv and p are sent even when empty.
    EXPECT_EQ(posts[0].fields, (Fields{{"a", p.productName()},
                                       {"av", p.version()},
                                       {"s", "GameController"},
                                       {"m", "ExecAI"},
                                       {"gt", "Singleplayer"},
                                       {"gv", ""},
                                       {"p", ""},
                                       {"ms", "side-second-try-null"},
                                       {"dm", p.deviceModel()},
                                       {"dt", p.deviceType()},
                                       {"os", p.operatingSystem()}}));
    // The player sees a general apology; the code of the error goes to the log and the report.
    EXPECT_EQ(Toasts(), std::vector<std::string>{"Sorry, error occurred"});
    EXPECT_EQ(std::get<double>(*Events("toast")[0].Find("duration")), 2.0);
    ASSERT_EQ(Events("error").size(), 1u);
    EXPECT_EQ(std::get<std::string>(*Events("error")[0].Find("code")), "side-second-try-null");
    // A report that was delivered leaves nothing behind to resend.
    EXPECT_EQ(stored(), "");
}

TEST_F(ErrorReportTest, ABurstOfErrorsShowsOneApologyAtATimeButReportsEachOne) {
    StartUp();
    // No frame runs between the five calls, so the later ones find the first apology still up.
    for (int i = 0; i < 5; ++i) Error("MultiplayerCommunication", "ProcessReceivedMessage", "root-null");
    ASSERT_TRUE(UntilDone("/app/error", 5));
    EXPECT_EQ(Events("error").size(), 5u);
    EXPECT_EQ(server.RequestsTo("/app/error").size(), 5u);
    EXPECT_EQ(Toasts(), std::vector<std::string>{"Sorry, error occurred"});
    // The wait has to outlast the toast's duration of 2, or the sixth error would be silent like
    // the second to the fifth.
    Frames(150);  // the toast has gone; the next failure apologises again
    Error("MultiplayerCommunication", "ProcessReceivedMessage", "root-null");
    Frames(2);
    // Toasts are counted from the start of the test: one for the burst and one for this error.
    EXPECT_EQ(Toasts().size(), 2u);
}

TEST_F(ErrorReportTest, TheGameTypeNamesTechnologyAndForClientServerTheRole) {
    struct Case {
        GameController::GameType type;
        Multiplayer::Technology tech;
        Multiplayer::CommunicationArchitecture arch;
        Multiplayer::CommunicationRole role;
        const char* gt;
    };
    using T = Multiplayer::Technology;
    using A = Multiplayer::CommunicationArchitecture;
    using R = Multiplayer::CommunicationRole;
    // The first row sets a technology and a role that must not appear, as a single-player game
    // ignores them. A peer-to-peer game names no role, while a client-server game without one
    // still says None.
    const Case cases[] = {
        {GameController::GameType::Singleplayer, T::Bluetooth, A::ClientServer, R::Server, "Singleplayer"},
        {GameController::GameType::Multiplayer, T::Online, A::PeerToPeer, R::None, "Multiplayer-Online"},
        {GameController::GameType::Multiplayer, T::Bluetooth, A::ClientServer, R::Server, "Multiplayer-Bluetooth-Server"},
        {GameController::GameType::Multiplayer, T::Wifi, A::ClientServer, R::Client, "Multiplayer-Wifi-Client"},
        {GameController::GameType::Multiplayer, T::Wifi, A::ClientServer, R::None, "Multiplayer-Wifi-None"},
    };
    Multiplayer* mp = Multiplayer::Instance();
    for (const Case& c : cases) {
        gc->gameType = c.type;
        mp->technology = c.tech;
        mp->communicationArchitecture = c.arch;
        mp->communicationRole = c.role;
        EXPECT_EQ(GameManager::GameTypeText(), c.gt);
    }
}

TEST_F(ErrorReportTest, ReportsThatFailAreStoredAndPostedAfterTheNextSuccessfulTestWithTheStoreEmptiedFirst) {
    StartUp();
    RaiseOffline({{"A", "B", "C"}, {"D", "E", "F"}});
    // The stored form: commas between the three fields, semicolons between reports, oldest first.
    EXPECT_EQ(stored(), "A,B,C;D,E,F");
    EXPECT_TRUE(server.RequestsTo("/app/error").empty());

    // Each resend starts after the store was emptied, so a report is never both stored and sent.
    world.log().AddSink([&](const engine::LogEvent& e) {
        // Listens for http, logged when a request starts, not for http-done. Had the store been
        // emptied afterwards, the first entry would read A,B,C;D,E,F instead of being empty.
        if (e.ev == "http" && std::get<std::string>(*e.Find("url")).ends_with("/app/error")) storedAtResend.push_back(stored());
    });
    ReconnectAndResend(2);
    EXPECT_EQ(received(), (std::vector<std::vector<std::string>>{{"A", "B", "C"}, {"D", "E", "F"}}));
    EXPECT_EQ(storedAtResend, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(stored(), "");
}

TEST_F(ErrorReportTest, OnlyTheNewestReportsAreKeptWhileTheEndpointCannotBeReached) {
    StartUp();
    Config::Set(Config::ENDPOINT, ClosedAddress());
    const std::size_t extra = 3;
    // Gives a report as it is stored: report(3) is S,M,e3. Cutting the first four characters, S,M,
    // with its comma, leaves e3, the message to raise.
    auto report = [](std::size_t i) {
        std::string r = "S,M,e";
        r += std::to_string(i);
        return r;
    };
    // Three more than fit are raised, so e0, e1 and e2 must go and e3 becomes the oldest one kept.
    for (std::size_t i = 0; i < GameManager::MAX_STORED_ERRORS + extra; ++i) {
        std::size_t failed = FailedPosts();
        Error("S", "M", report(i).substr(4));
        ASSERT_TRUE(UntilDone("/app/error", failed + 1));
    }
    Config::Set(Config::ENDPOINT, server.url());
    std::string s = stored();
    // Semicolons stand between reports, so there is one fewer of them than reports.
    EXPECT_EQ(static_cast<std::size_t>(std::count(s.begin(), s.end(), ';')) + 1, GameManager::MAX_STORED_ERRORS);
    // The semicolon at the end stops a first report such as e30 from passing for e3.
    EXPECT_TRUE(s.starts_with(report(extra) + ";")) << s.substr(0, 40);
    EXPECT_TRUE(s.ends_with(report(GameManager::MAX_STORED_ERRORS + extra - 1)));
}

TEST_F(ErrorReportTest, AFailedResendIsStoredAgainForTheNextTest) {
    StartUp();
    RaiseOffline({{"A", "B", "C"}});
    // RaiseOffline has put the endpoint back, so it is closed once more. The connectivity page
    // still answers: the test succeeds, starts the resend, and that post then fails.
    Config::Set(Config::ENDPOINT, ClosedAddress());
    std::size_t failed = FailedPosts();
    TestInternetConnection();
    // The baseline is 1, from the report raised offline, so this waits for the second finished
    // post, the resend.
    ASSERT_TRUE(UntilDone("/app/error", failed + 1));
    // Stored once and not twice: the resend took the report out before its failure put it back.
    EXPECT_EQ(stored(), "A,B,C");

    Config::Set(Config::ENDPOINT, server.url());
    ReconnectAndResend(1);
    EXPECT_EQ(received(), (std::vector<std::vector<std::string>>{{"A", "B", "C"}}));
    EXPECT_EQ(stored(), "");
}

TEST_F(ErrorReportTest, AReportWithCommasSemicolonsAndPercentSignsComesBackWhole) {
    StartUp();
    // Each separator of the stored form occurs inside a field. The literal %2C must not come back
    // as a comma, so the percent sign needs escaping as well. The plain report beside it shows
    // that the border between the two holds.
    const std::vector<std::string> report = {"Chat, the screen", "Send;Now", "bad, very bad; 100% %2C"};
    RaiseOffline({{"A", "B", "C"}, report});
    ReconnectAndResend(2);
    EXPECT_EQ(received(), (std::vector<std::vector<std::string>>{{"A", "B", "C"}, report}));
}

TEST_F(ErrorReportTest, ReportsStoredByEarlierBuildsAreReadAndPiecesNotOfThreeFieldsDropped) {
    // Saved before StartUp, whose connectivity test reads it. The pieces have three, one, four, no
    // and three fields, so the first and the last are posted. The percent sign in 100% has no
    // digits after it and has to stay as it is.
    Prefs::Save(PREF_ERROR, "A,B,C;no-fields;D,E,F,G;;H,I,100%");
    StartUp();  // the start-up test succeeds and resends
    ASSERT_TRUE(FramesUntil([&] { return server.RequestsTo("/app/error").size() >= 2; }));
    Frames(2);
    EXPECT_EQ(received(), (std::vector<std::vector<std::string>>{{"A", "B", "C"}, {"H", "I", "100%"}}));
    EXPECT_EQ(stored(), "");
}

TEST_F(ErrorReportTest, StoredReportsAreOnDiskWhenTheAppQuits) {
    // The process id keeps runs side by side from sharing the file, and the removal below clears
    // one left by an earlier process with the same id.
    std::string path = ::testing::TempDir() + "quenlit-error-reports-" + std::to_string(::getpid()) + ".txt";
    std::remove(path.c_str());
    // Opened before StartUp, so the game's saves go to this file from the beginning.
    world.prefs().Open(path);
    StartUp();
    RaiseOffline({{"A", "B", "C"}});
    world.Quit();
    // A second store reads the file afresh, so the check sees what is on disk and not what the
    // first store holds in memory.
    engine::PreferenceStore reread;
    reread.Open(path);
    EXPECT_EQ(reread.GetString(PREF_ERROR).value_or("<none>"), "A,B,C");
    std::remove(path.c_str());
}

// The preference store's problems reach the game's error path: one met opening the file
// (before the scene existed) once the game runs, and a failed save when it happens.
TEST_F(ErrorReportTest, PreferenceProblemsAreReportedAsErrors) {
    std::string dir = ::testing::TempDir() + "quenlit-prefs-errors-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::string path = dir + "/prefs.txt";
    // Taking away the read permission would not do here, since root may read such a file all the
    // same.
    std::filesystem::create_symlink("/proc/self/mem", path);  // reading it fails, even for root
    // Opened while no scene exists to report to: the problem has to be kept until StartUp brings
    // the game up.
    world.prefs().Open(path);
    StartUp();
    // Picks out the codes by script and method, so errors from elsewhere do not disturb the
    // counts.
    auto codes = [&](const char* method) {
        std::vector<std::string> out;
        for (auto& e : Events("error"))
            if (std::get<std::string>(*e.Find("script")) == "PreferenceStore" && std::get<std::string>(*e.Find("method")) == method)
                out.push_back(std::get<std::string>(*e.Find("code")));
        return out;
    };
    ASSERT_EQ(codes("Open").size(), 1u);
    // A find from position 0 that returns 0 means the code starts with this text; what follows the
    // prefix is left open.
    EXPECT_EQ(codes("Open")[0].rfind("file-unreadable: cannot read it: ", 0), 0u) << codes("Open")[0];

    // A store whose folder path runs through a plain file cannot save.
    std::filesystem::remove(path);
    // The unnamed stream closes at the end of the statement, so the file is there before the store
    // is opened.
    std::ofstream(dir + "/plain") << "x";
    world.prefs().Open(dir + "/plain/prefs.txt");
    EXPECT_FALSE(Prefs::SaveToDisk());
    ASSERT_EQ(codes("Flush").size(), 1u);
    EXPECT_EQ(codes("Flush")[0].rfind("save-failed: cannot create its folder", 0), 0u) << codes("Flush")[0];
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quenlit::test
