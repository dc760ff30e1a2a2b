// Real game processes on this machine find each other through the Bluetooth
// stand-in's rendezvous, connect over loopback and play a scripted 3x3 match to its end
// through the screens: host, scan, join, a board size agreed, ready, every move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameProcesses.h"

namespace quenlit::test {
namespace {

class TwoProcessBluetoothTest : public GameProcesses {
protected:
    void PlayMatch(bool withCarol);
};

// The host, Bob who plays it, and optionally Carol who joins too and watches: each finds
// the host by a scan and taps it. Bob asks for a 3x3 board and the host agrees.
void TwoProcessBluetoothTest::PlayMatch(bool withCarol) {
    const std::vector<int> movers = MoversInIdOrder(3);
    auto join = [](const std::string& extra) {
        return "call MainMenuUI.BluetoothGame\n"
               "call BluetoothUI.ShowDiscoveryPanel\n"
               "call BluetoothUI.Scan\n"
               "until ev=bluetooth callback=onDeviceFound a1=Alice timeout=20\n"
               "until ev=bluetooth callback=onDiscoveryFinished timeout=20\n"
               "frames 2\n"
               "call BluetoothUI.OnFoundDeviceClick 0\n"
               "until ev=screen panel=GameSetupUI timeout=30\n" +
               extra + "call GameSetupUI.Ready\nuntil ev=game size=3 timeout=30\n";
    };
    std::string host = std::string("call MainMenuUI.BluetoothGame\n"
                                   "call BluetoothUI.StartHost\n"
                                   "call BluetoothUI.RequestDiscoverable\n"
                                   "until ev=bluetooth callback=onScanModeChanged a0=23 timeout=20\n"
                                   "until ev=recv text~=<pn>Bob</pn> timeout=60\n") +  // the hellos
                       (withCarol ? "until ev=recv text~=<pn>Carol</pn> timeout=60\n" : "") +
                       "call BluetoothUI.HostStartGame\n"
                       "until ev=dialog name=ChangeBoardSizePanel visible=true text=3 timeout=30\n"
                       "call GameSetupUI.BoardSizeRequestAccept\n"
                       "call GameSetupUI.Ready\n"
                       "until ev=game size=3 timeout=30\n" +
                       Moves(0, movers) + "until ev=result timeout=30\nframes 30\nquit\n";
    std::string bob = join("set GameSetupUI/Panel/BoardSizeSlider 3\nuntil ev=toast text=Request_accepted timeout=30\n") + Moves(1, movers) +
                      "until ev=result timeout=30\nframes 30\nquit\n";
    std::string carol = join("") + Moves(2, movers) + "until ev=result timeout=30\nframes 30\nquit\n";

    pid_t h = Start("Alice", host);
    ASSERT_TRUE(WaitForLog("Alice", "\"a0\":23", 20)) << Read("Alice.err");
    pid_t b = Start("Bob", bob);
    pid_t c = 0;
    if (withCarol) {
        // Carol joins once Bob is in, so the host sees the hellos in script order.
        ASSERT_TRUE(WaitForLog("Bob", "<pn>Alice</pn>", 30)) << Read("Bob.err");
        c = Start("Carol", carol);
    }
    EXPECT_EQ(Wait(b, 120), 0) << Read("Bob.err");
    if (c) {
        EXPECT_EQ(Wait(c, 60), 0) << Read("Carol.err");
    }
    EXPECT_EQ(Wait(h, 30), 0) << Read("Alice.err");

    // Side by side: the same sides, in the same order, by the same players, everywhere.
    std::vector<std::string> names{"Alice", "Bob"};
    if (withCarol) names.push_back("Carol");
    std::vector<std::string> a = Sides("Alice");
    EXPECT_EQ(a.size(), movers.size());
    for (const std::string& n : names) {
        EXPECT_EQ(Sides(n), a) << n;
        EXPECT_EQ(Read(n + ".log").find("\"ev\":\"error\""), std::string::npos) << n << ": " << Read(n + ".log");
    }
    std::string la = Read("Alice.log"), lb = Read("Bob.log");
    bool decided = (la.find("\"text\":\"You Won!\"") != std::string::npos && lb.find("\"text\":\"You Lost\"") != std::string::npos) ||
                   (la.find("\"text\":\"You Lost\"") != std::string::npos && lb.find("\"text\":\"You Won!\"") != std::string::npos) ||
                   (la.find("\"text\":\"Draw!\"") != std::string::npos && lb.find("\"text\":\"Draw!\"") != std::string::npos);
    EXPECT_TRUE(decided);
    if (!withCarol) PrintRoundTrips("Bluetooth, this computer", "Alice", 1);
}

TEST_F(TwoProcessBluetoothTest, HostAndClientFindEachOtherAndPlayAScriptedMatchToTheEnd) { PlayMatch(false); }

TEST_F(TwoProcessBluetoothTest, AThirdGameJoinsBeforeTheStartAndFollowsEveryMoveThroughTheHost) { PlayMatch(true); }

// A game that closes mid-match drops the link: the other one says who left and goes back
// to the Bluetooth screen, whichever side closed.
TEST_F(TwoProcessBluetoothTest, ClosingOneGameMidMatchSendsTheOtherBackToTheBluetoothScreen) {
    for (bool hostCloses : {false, true}) {
        SCOPED_TRACE(hostCloses ? "the host closes" : "the client closes");
        // The one that stays waits for the toast and the screen; its script fails otherwise.
        std::string leave = hostCloses ? "Alice" : "Bob";
        std::string tail = "until ev=toast text=" + leave + "_has_left timeout=30\nuntil ev=screen panel=BluetoothUI timeout=10\nquit\n";
        std::string host =
            "call MainMenuUI.BluetoothGame\ncall BluetoothUI.StartHost\ncall BluetoothUI.RequestDiscoverable\n"
            "until ev=recv text~=<pn>Bob</pn> timeout=60\ncall BluetoothUI.HostStartGame\ncall GameSetupUI.Ready\n"
            "until ev=game timeout=30\nside 0\nuntil ev=recv text~=<_i>3</_i><_mt> timeout=30\n" +  // Bob has it
            (hostCloses ? std::string("quit\n") : tail);
        std::string client =
            "call MainMenuUI.BluetoothGame\ncall BluetoothUI.ShowDiscoveryPanel\ncall BluetoothUI.Scan\n"
            "until ev=bluetooth callback=onDiscoveryFinished timeout=20\nframes 2\ncall BluetoothUI.OnFoundDeviceClick 0\n"
            "until ev=screen panel=GameSetupUI timeout=30\ncall GameSetupUI.Ready\nuntil ev=game timeout=30\nuntil ev=side id=0 timeout=30\n" +
            (hostCloses ? tail : std::string("quit\n"));
        pid_t h = Start("Alice", host);
        ASSERT_TRUE(WaitForLog("Alice", "\"a0\":23", 20)) << Read("Alice.err");
        pid_t c = Start("Bob", client);
        EXPECT_EQ(Wait(c, 60), 0) << Read("Bob.err");
        EXPECT_EQ(Wait(h, 30), 0) << Read("Alice.err");
        fs::remove(dir / "Alice.log");
        fs::remove(dir / "Bob.log");
    }
}

}  // namespace
}  // namespace quenlit::test
