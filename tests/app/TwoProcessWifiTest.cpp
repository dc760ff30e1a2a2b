// Real game processes form a Wi-Fi Direct group through the screens and play over TCP on
// 127.0.0.1: a host and two clients, the host and one client playing a whole match while
// the other watches and is then killed (the ping round finds it gone); and a host killed
// mid-match, which sends its client back to the Wi-Fi Direct screen.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/GameProcesses.h"

namespace quenlit::test {
namespace {

class TwoProcessWifiTest : public GameProcesses {
protected:
    std::vector<std::string> settings{"wifi-port=" + std::to_string(FreeLoopbackPort())};

    static std::string Host(bool waitForCarol) {
        return std::string("call MainMenuUI.WifiGame\n"
                           "call WifiP2pUI.StartHost\n"
                           "until ev=wifi callback=onGroupFormed timeout=20\n"
                           "until ev=recv text~=<pn>Bob</pn> timeout=60\n") +
               (waitForCarol ? "until ev=recv text~=<pn>Carol</pn> timeout=60\n" : "") +
               "call WifiP2pUI.HostStartGame\n"
               "call GameSetupUI.Ready\n"
               "until ev=game timeout=30\n";
    }
    static std::string Join() {
        return "call MainMenuUI.WifiGame\n"
               "call WifiP2pUI.ShowDiscoveryPanel\n"
               "until ev=wifi callback=onDeviceFound a1=Alice timeout=20\n"
               "frames 2\n"
               "call WifiP2pUI.OnFoundDeviceClickNamed Alice\n"
               "until ev=screen panel=GameSetupUI timeout=30\n"
               "call GameSetupUI.Ready\n"
               "until ev=game timeout=30\n";
    }

};

TEST_F(TwoProcessWifiTest, AGroupOfThreePlaysAMatchAndAKilledWatcherIsFoundByThePingRound) {
    const std::vector<int> movers = MoversInIdOrder(5);
    // Carol is killed after a side of Bob's that the host answers: the host waits until the
    // ping round has reported her gone, then plays on.
    std::size_t k = 1;
    while (!(movers[k] == 1 && movers[k + 1] == 0)) ++k;
    std::string hostMoves = Moves(0, movers);
    std::string marker = "until ev=side id=" + std::to_string(k) + "\n";
    hostMoves.insert(hostMoves.find(marker) + marker.size(),
                     "until ev=toast text=Carol_has_left timeout=30\nuntil ev=dialog name=hostConnectionInfoPanel visible=false timeout=10\n");
    pid_t h = Start("Alice", Host(true) + hostMoves + "until ev=result timeout=30\nframes 30\nquit\n", settings);
    ASSERT_TRUE(WaitForLog("Alice", "\"callback\":\"onGroupFormed\"", 20)) << Read("Alice.err");
    pid_t b = Start("Bob", Join() + Moves(1, movers) + "until ev=result timeout=60\nframes 30\nquit\n", settings);
    ASSERT_TRUE(WaitForLog("Bob", "<pn>Alice</pn>", 30)) << Read("Bob.err");
    pid_t c = Start("Carol", Join() + "until ev=result timeout=120\nquit\n", settings);
    ASSERT_TRUE(WaitForLog("Carol", "\"ev\":\"side\",\"id\":" + std::to_string(k) + ",", 60)) << Read("Carol.err");
    Kill(c);
    EXPECT_EQ(Wait(b, 120), 0) << Read("Bob.err");
    EXPECT_EQ(Wait(h, 30), 0) << Read("Alice.err");

    std::vector<std::string> a = Sides("Alice");
    EXPECT_EQ(a.size(), movers.size());
    EXPECT_EQ(Sides("Bob"), a);
    std::string la = Read("Alice.log"), lb = Read("Bob.log");
    EXPECT_NE(la.find("<m><_i>0</_i><_t>3</_t>"), std::string::npos) << "no ping round";
    EXPECT_NE(lb.find("\"text\":\"Carol has left\""), std::string::npos);
    EXPECT_EQ(la.find("\"ev\":\"error\""), std::string::npos) << la;
    EXPECT_EQ(lb.find("\"ev\":\"error\""), std::string::npos) << lb;

    PrintRoundTrips("Wi-Fi Direct, this computer", "Alice", 1);
}

TEST_F(TwoProcessWifiTest, AHostKilledMidMatchSendsItsClientBackToTheWifiDirectScreen) {
    pid_t h = Start("Alice", Host(false) + "side 0\nuntil ev=side id=1 timeout=30\nframes 600\nquit\n", settings);
    ASSERT_TRUE(WaitForLog("Alice", "\"callback\":\"onGroupFormed\"", 20)) << Read("Alice.err");
    pid_t b = Start("Bob",
                    Join() + "until ev=side id=0 timeout=30\nside 1\n"
                             "until ev=toast text=Alice_has_left timeout=30\nuntil ev=screen panel=WifiP2pUI timeout=10\nquit\n",
                    settings);
    ASSERT_TRUE(WaitForLog("Alice", "\"ev\":\"side\",\"id\":1,", 60)) << Read("Alice.err") << Read("Bob.err");
    Kill(h);
    EXPECT_EQ(Wait(b, 60), 0) << Read("Bob.err");
}

// Faults a person can cause: a search that fails (busy), then Wi-Fi switched off on the
// host mid-match. The host returns to the menu with "Wi-Fi disabled"; its client finds the
// host gone and returns to the Wi-Fi Direct screen.
TEST_F(TwoProcessWifiTest, AFailedSearchIsToldAndWifiSwitchedOffMidMatchEndsItForBoth) {
    pid_t h = Start("Alice", Host(false) + "side 0\nuntil ev=side id=1 timeout=30\ncall WifiP2p.SetWifiEnabled off\n"
                                           "until ev=screen panel=MainMenuUI timeout=10\nuntil ev=toast text=Wi-Fi_disabled timeout=10\nquit\n",
                    settings);
    ASSERT_TRUE(WaitForLog("Alice", "\"callback\":\"onGroupFormed\"", 20)) << Read("Alice.err");
    std::string join = Join();
    join.insert(0, "call WifiP2p.InjectFailure discoverPeers 2\ncall MainMenuUI.WifiGame\ncall WifiP2pUI.ShowDiscoveryPanel\n"
                   "until ev=toast text=Wi-Fi_Direct_is_busy timeout=10\n");
    pid_t b = Start("Bob", join + "until ev=side id=0 timeout=30\nside 1\n"
                                  "until ev=toast text=Alice_has_left timeout=30\nuntil ev=screen panel=WifiP2pUI timeout=10\nquit\n",
                    settings);
    EXPECT_EQ(Wait(b, 90), 0) << Read("Bob.err");
    EXPECT_EQ(Wait(h, 30), 0) << Read("Alice.err");
}

}  // namespace
}  // namespace quenlit::test
