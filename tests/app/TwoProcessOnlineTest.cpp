// Real game processes meet through a real quenlit-server on 127.0.0.1: they sign in, are
// paired by a quick game and play through the service's room; one of them, or the server,
// goes away mid-match; a restart signs in silently, and cannot when the server is down.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/GameProcesses.h"
#include "support/ServiceServer.h"

namespace quenlit::test {
namespace {

class TwoProcessOnlineTest : public GameProcesses {
protected:
    void SetUp() override {
        if (!ServiceServer::Available()) GTEST_SKIP() << "this build has no quenlit-server";
        server = std::make_unique<ServiceServer>(dir / "server");
        ASSERT_TRUE(server->Start());
    }
    // Adverts off: these tests count the game's own requests, and banner loads would add theirs.
    pid_t Game(const std::string& name, const std::string& script) { return Start(name, script, {"service-url=" + server->url(), "ads=off"}); }

    // A new account through the online screen's sign-in.
    static std::string SignUp(const std::string& name) {
        return "call MainMenuUI.OnlineGame\ncall OnlineGameUI.SignIn\ncall GamesService.CreateAccount " + name + " secret-" + name +
               "\nuntil ev=online what=signed-in timeout=20\n";
    }
    // Ann asks for a quick game first, so she is the room's first and plays first; Bob asks
    // for a 3x3 board and she agrees. Both then run `ann` and `bob`.
    void QuickMatch(const std::string& ann, const std::string& bob, pid_t& a, pid_t& b) {
        a = Game("Ann", SignUp("Ann") +
                            "call OnlineGameUI.QuickGame\n"
                            "until ev=screen panel=GameSetupUI timeout=60\n"
                            "until ev=dialog name=ChangeBoardSizePanel visible=true text=3 timeout=30\n"
                            "call GameSetupUI.BoardSizeRequestAccept\n"
                            "call GameSetupUI.Ready\n"
                            "until ev=game size=3 timeout=30\n" +
                            ann);
        ASSERT_TRUE(WaitForLog("Ann", "\"what\":\"room-progress\"", 30)) << Read("Ann.err") << Read("Ann.log");
        b = Game("Bob", SignUp("Bob") +
                            "call OnlineGameUI.QuickGame\n"
                            "until ev=screen panel=GameSetupUI timeout=60\n"
                            "set GameSetupUI/Panel/BoardSizeSlider 3\n"
                            "until ev=toast text=Request_accepted timeout=30\n"
                            "call GameSetupUI.Ready\n"
                            "until ev=game size=3 timeout=30\n" +
                            bob);
    }
    bool Logged(const std::string& name, const std::string& text) const { return Read(name + ".log").find(text) != std::string::npos; }

    std::unique_ptr<ServiceServer> server;
};

TEST_F(TwoProcessOnlineTest, AQuickGameIsPlayedToTheEndWithTheSameBoardOnBothSides) {
    const std::vector<int> movers = MoversInIdOrder(3);
    const std::string end = "until ev=result timeout=30\nframes 30\nquit\n";
    pid_t a = 0, b = 0;
    QuickMatch(Moves(0, movers) + end, Moves(1, movers) + end, a, b);
    EXPECT_EQ(Wait(b, 120), 0) << Read("Bob.err");
    EXPECT_EQ(Wait(a, 30), 0) << Read("Ann.err");

    std::vector<std::string> sides = Sides("Ann");
    EXPECT_EQ(sides.size(), movers.size());
    EXPECT_EQ(Sides("Bob"), sides);
    for (const char* n : {"Ann", "Bob"}) {
        EXPECT_FALSE(Logged(n, "\"ev\":\"error\"")) << n << ": " << Read(std::string(n) + ".log");
        // Names come from the service; the room's first plays 1.
        EXPECT_TRUE(Logged(n, "\"name\":\"Ann\",\"player\":1")) << n;
        EXPECT_TRUE(Logged(n, "\"name\":\"Bob\",\"player\":2")) << n;
    }
    const bool annWon = Logged("Ann", "\"text\":\"You Won!\"") && Logged("Bob", "\"text\":\"You Lost\"");
    const bool bobWon = Logged("Ann", "\"text\":\"You Lost\"") && Logged("Bob", "\"text\":\"You Won!\"");
    const bool draw = Logged("Ann", "\"text\":\"Draw!\"") && Logged("Bob", "\"text\":\"Draw!\"");
    EXPECT_TRUE(annWon || bobWon || draw);
}

// Whoever stays is told who left and is back on the online screen, still signed in.
TEST_F(TwoProcessOnlineTest, WhenTheOpponentsGameDiesMidMatchTheOtherReturnsToTheOnlineScreen) {
    pid_t a = 0, b = 0;
    QuickMatch("side 0\nuntil ev=toast text=Bob_has_left timeout=30\nuntil ev=screen panel=OnlineGameUI timeout=10\n"
               "until ev=online what=left-room timeout=10\nquit\n",
               "until ev=side id=0 timeout=30\nwait 60\n", a, b);
    ASSERT_TRUE(WaitForLog("Bob", "\"ev\":\"side\",\"id\":0", 90)) << Read("Bob.err");
    Kill(b);
    EXPECT_EQ(Wait(a, 30), 0) << Read("Ann.err") << Read("Ann.log");
    EXPECT_FALSE(Logged("Ann", "\"what\":\"signed-out\""));
}

// The server going away ends the match and the sign-in; the game says who is gone and
// shows the online screen signed out, and a game on this device can be played at once.
TEST_F(TwoProcessOnlineTest, WhenTheServerDiesMidMatchTheGameSaysSoAndStaysUsable) {
    const std::string survive = "until ev=online what=signed-out timeout=30\n"
                                "key back\nuntil ev=screen panel=MainMenuUI timeout=5\n"
                                "game size=3 ai=on aistarts=off\nside 0\nuntil ev=side player=1 timeout=10\nquit\n";
    pid_t a = 0, b = 0;
    QuickMatch("side 0\n" + survive, "until ev=side id=0 timeout=30\n" + survive, a, b);
    ASSERT_TRUE(WaitForLog("Bob", "\"ev\":\"side\",\"id\":0", 90)) << Read("Bob.err");
    server->Kill();
    EXPECT_EQ(Wait(a, 40), 0) << Read("Ann.err") << Read("Ann.log");
    EXPECT_EQ(Wait(b, 40), 0) << Read("Bob.err") << Read("Bob.log");
    for (const char* n : {"Ann", "Bob"}) {
        const std::string log = Read(std::string(n) + ".log");
        const std::size_t lost = log.find("\"note\":\"connection-lost\"");
        ASSERT_NE(lost, std::string::npos) << n;
        EXPECT_NE(log.find("\"panel\":\"OnlineGameUI\"", lost), std::string::npos) << n << ": back on the online screen first";
        EXPECT_NE(log.find("\"what\":\"peers-disconnected\"", lost), std::string::npos) << n;
    }
}

// Signed in once, the next start signs in by itself; with the server down that fails,
// says so, forgets the automatic sign-in and does not check the connection again.
TEST_F(TwoProcessOnlineTest, TheNextStartSignsInSilentlyAndAFailedSilentSignInOnlySaysSo) {
    EXPECT_EQ(Wait(Game("Ann", SignUp("Ann") + "frames 5\nquit\n"), 30), 0) << Read("Ann.err");
    fs::remove(dir / "Ann.log");
    EXPECT_EQ(Wait(Game("Ann", "until ev=online what=signed-in silent=true timeout=20\nquit\n"), 30), 0) << Read("Ann.err") << Read("Ann.log");
    EXPECT_FALSE(Logged("Ann", "GamesServiceSignIn")) << "no sign-in screen";

    server->Stop();
    fs::remove(dir / "Ann.log");
    EXPECT_EQ(Wait(Game("Ann", "until ev=toast text=Sign_in_failed timeout=20\n"
                               "until ev=online what=sign-in-failed silent=true timeout=5\nframes 30\nquit\n"),
                   30),
              0)
        << Read("Ann.err") << Read("Ann.log");
    const std::string log = Read("Ann.log");
    std::size_t gets = 0;
    for (std::size_t at = log.find("\"method\":\"GET\""); at != std::string::npos; at = log.find("\"method\":\"GET\"", at + 1)) ++gets;
    EXPECT_EQ(gets, 1u) << "only the start-up's own connectivity test";
    EXPECT_NE(Read("Ann.prefs").find("google_plus_auto_sign_in=0"), std::string::npos);
}

}  // namespace
}  // namespace quenlit::test
