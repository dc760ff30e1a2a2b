// Two computers on one network, each a network namespace of the test's with a game in it:
// in LAN mode they find each other through the screens and play a whole match over Wi-Fi
// Direct and over Bluetooth, while a stranger on the same network sends junk; and a cable
// pulled mid-match sends each side down the path of a dropped link ("<name> has left").
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/LanDiscovery.h"
#include "support/GameProcesses.h"
#include "support/LanNamespaces.h"

namespace quenlit::test {
namespace {

using platform::LanDiscovery;

// A stranger on the network, from its own namespace: it listens to the announcements to
// learn every port a game opens, and until stopped floods the group with junk datagrams,
// forged goodbyes for the games it heard, and those ports with connections that stay
// silent, send garbage or announce an enormous frame.
class Stranger {
public:
    Stranger(const std::string& netns, const std::string& address) : mThread([this, netns, address] { Run(netns, address); }) {}
    ~Stranger() {
        mStop = true;
        mThread.join();
    }
    int datagrams() const { return mDatagrams; }
    int connections() const { return mConnections; }
    bool ok() const { return mOk; }

private:
    void Run(const std::string& netns, const std::string& address) {
        int ns = ::open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
        if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) return;
        ::close(ns);
        int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        int yes = 1;
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(LanDiscovery::PORT);
        ::setsockopt(udp, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(udp, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return;
        ip_mreqn m{};
        inet_pton(AF_INET, LanDiscovery::GROUP, &m.imr_multiaddr);
        inet_pton(AF_INET, address.c_str(), &m.imr_address);
        ::setsockopt(udp, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
        ::setsockopt(udp, IPPROTO_IP, IP_MULTICAST_IF, &m.imr_address, sizeof m.imr_address);
        sockaddr_in group = any;
        group.sin_addr = m.imr_multiaddr;
        mOk = true;

        std::mt19937 random(7);
        std::set<std::pair<std::uint32_t, int>> ports;
        std::set<std::string> heard;
        std::vector<int> idle;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (!mStop && std::chrono::steady_clock::now() < end) {
            char buf[2048];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            for (ssize_t n; (n = ::recvfrom(udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len)) > 0; len = sizeof from) {
                const std::string text(buf, static_cast<std::size_t>(n));
                for (const char* key : {"\nport=", "\ncontrol="}) {
                    std::size_t at = text.find(key);
                    if (at != std::string::npos && std::atoi(text.c_str() + at + std::strlen(key)) > 0)
                        ports.insert({from.sin_addr.s_addr, std::atoi(text.c_str() + at + std::strlen(key))});
                }
                std::size_t at = text.find("\naddress=");
                if (at != std::string::npos) heard.insert(text.substr(at + 9, 17));
            }
            std::vector<std::string> junk;
            std::string noise(1 + random() % 1400, '\0');
            for (char& c : noise) c = static_cast<char>(random());
            junk.push_back(noise);
            junk.push_back("quenlit-lan 1 wifi\n" + noise);
            junk.push_back("quenlit-lan 1 bluetooth\n" + std::string(1500, 'x'));
            junk.push_back("quenlit-lan 1 wifi ask\n");
            for (const std::string& a : heard)
                for (const char* kind : {"wifi", "bluetooth"}) junk.push_back(std::string("quenlit-lan 1 ") + kind + " bye\n" + a);
            for (const std::string& j : junk)
                if (::sendto(udp, j.data(), j.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof group) > 0) ++mDatagrams;

            for (const auto& [ip, port] : ports) {
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = ip;
                to.sin_port = htons(static_cast<std::uint16_t>(port));
                for (int kind = 0; kind < 3; ++kind) {
                    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                    timeval t{0, 200000};
                    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
                    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                        ::close(fd);
                        continue;
                    }
                    ++mConnections;
                    if (kind == 0 && idle.size() < 40) {
                        idle.push_back(fd);  // says nothing, stays
                        continue;
                    }
                    const std::string bytes = kind == 1 ? noise : std::string("\xff\xff\xff\xffquenlit", 11);
                    [[maybe_unused]] ssize_t w = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                    ::close(fd);
                }
            }
            // Idle ones the games gave up on make room for new ones.
            std::erase_if(idle, [](int fd) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 0) == 1) {
                    char b[64];
                    if (::recv(fd, b, sizeof b, MSG_DONTWAIT) <= 0) return ::close(fd), true;
                }
                return false;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (int fd : idle) ::close(fd);
        ::close(udp);
    }

    std::atomic<bool> mStop{false};
    std::atomic<bool> mOk{false};
    std::atomic<int> mDatagrams{0}, mConnections{0};
    std::thread mThread;
};

class TwoProcessLanTest : public GameProcesses {
protected:
    void SetUp() override {
        if (!net.ok()) GTEST_SKIP() << "cannot make network namespaces here (" << net.why() << "); LAN play is not tested";
    }

    // The host's and the client's scripts up to the start of a game of the default size,
    // for one technology.
    static std::string Host(bool wifi) {
        if (wifi)
            return "call MainMenuUI.WifiGame\ncall WifiP2pUI.StartHost\nuntil ev=wifi callback=onGroupFormed timeout=20\n"
                   "until ev=recv text~=<pn>Bob</pn> timeout=60\ncall WifiP2pUI.HostStartGame\ncall GameSetupUI.Ready\nuntil ev=game timeout=30\n";
        return "call MainMenuUI.BluetoothGame\ncall BluetoothUI.StartHost\ncall BluetoothUI.RequestDiscoverable\n"
               "until ev=bluetooth callback=onScanModeChanged a0=23 timeout=20\nuntil ev=recv text~=<pn>Bob</pn> timeout=60\n"
               "call BluetoothUI.HostStartGame\ncall GameSetupUI.Ready\nuntil ev=game timeout=30\n";
    }
    static std::string Join(bool wifi) {
        if (wifi)
            return "call MainMenuUI.WifiGame\ncall WifiP2pUI.ShowDiscoveryPanel\nuntil ev=wifi callback=onDeviceFound a1=Alice timeout=20\n"
                   "frames 2\ncall WifiP2pUI.OnFoundDeviceClickNamed Alice\nuntil ev=screen panel=GameSetupUI timeout=30\n"
                   "call GameSetupUI.Ready\nuntil ev=game timeout=30\n";
        return "call MainMenuUI.BluetoothGame\ncall BluetoothUI.ShowDiscoveryPanel\ncall BluetoothUI.Scan\n"
               "until ev=bluetooth callback=onDeviceFound a1=Alice timeout=20\nuntil ev=bluetooth callback=onDiscoveryFinished timeout=20\n"
               "frames 2\ncall BluetoothUI.OnFoundDeviceClick 0\nuntil ev=screen panel=GameSetupUI timeout=30\n"
               "call GameSetupUI.Ready\nuntil ev=game timeout=30\n";
    }
    static const char* HostReady(bool wifi) { return wifi ? "\"callback\":\"onGroupFormed\"" : "\"a0\":23"; }

    // A whole match, the host Alice in `hostNs` and Bob in `clientNs` (empty: this
    // computer, LAN mode off); the logs are compared side by side.
    void PlayMatch(bool wifi, const std::string& hostNs, const std::string& clientNs) {
        const std::vector<int> movers = MoversInIdOrder(5);
        std::vector<std::string> settings{hostNs.empty() ? "lan=off" : "lan=on", "ads=off"};
        // On this computer the match port is shared with whatever else runs here.
        if (hostNs.empty()) settings.push_back("wifi-port=" + std::to_string(FreeLoopbackPort()));
        if (!wifi) settings.push_back("lan-interface=lan0");  // one interface named (Wi-Fi Direct takes them all)
        const std::string end = "until ev=result timeout=60\nframes 30\nquit\n";
        pid_t h = Start("Alice", Host(wifi) + Moves(0, movers) + end, settings, hostNs);
        ASSERT_TRUE(WaitForLog("Alice", HostReady(wifi), 20)) << Read("Alice.err");
        pid_t b = Start("Bob", Join(wifi) + Moves(1, movers) + end, settings, clientNs);
        EXPECT_EQ(Wait(b, 120), 0) << Read("Bob.err");
        EXPECT_EQ(Wait(h, 30), 0) << Read("Alice.err");
        const std::vector<std::string> a = Sides("Alice");
        EXPECT_EQ(a.size(), movers.size());
        EXPECT_EQ(Sides("Bob"), a);
        for (const char* n : {"Alice", "Bob"}) EXPECT_EQ(Read(std::string(n) + ".log").find("\"ev\":\"error\""), std::string::npos) << n << ": " << Read(std::string(n) + ".log");
    }
    void Forget() {
        for (const char* f : {"Alice.log", "Bob.log", "Alice.err", "Bob.err"}) fs::remove(dir / f);
    }
    // The figure, with QUENLIT_PRINT_FIGURES set: the round trips of this match and of
    // FIGURE_MATCHES more across the namespaces, against as many on this computer's local
    // links, played in turn in the same run.
    void PrintFigure(bool wifi) {
        const std::string radio = wifi ? "Wi-Fi Direct" : "Bluetooth";
        std::vector<double> lan = HostRoundTrips("Alice", 1), local;
        EXPECT_FALSE(lan.empty());
        if (!::getenv("QUENLIT_PRINT_FIGURES")) return;
        constexpr int FIGURE_MATCHES = 5;
        for (int i = 0; i < FIGURE_MATCHES; ++i) {
            for (bool across : {false, true}) {
                Forget();
                PlayMatch(wifi, across ? net.Name('a') : "", across ? net.Name('b') : "");
                std::vector<double> more = HostRoundTrips("Alice", 1);
                (across ? lan : local).insert((across ? lan : local).end(), more.begin(), more.end());
            }
        }
        PrintRoundTrips(radio + " across the LAN", lan);
        PrintRoundTrips(radio + " on this computer (same run)", local);
    }

    LanNamespaces net;
};

TEST_F(TwoProcessLanTest, TwoComputersPlayAWholeMatchOverWifiDirectWhileAStrangerSendsJunk) {
    {
        Stranger stranger(net.Name('c'), LanNamespaces::Address('c'));
        PlayMatch(true, net.Name('a'), net.Name('b'));
        EXPECT_TRUE(stranger.ok());
        EXPECT_GT(stranger.datagrams(), 0);
        // It reached the host's negotiation and match ports, and nothing came of it.
        EXPECT_GT(stranger.connections(), 0);
    }
    // Bob's search listed Alice alone.
    std::istringstream in(Read("Bob.log"));
    for (std::string line; std::getline(in, line);)
        if (line.find("\"onDeviceFound\"") != std::string::npos) {
            EXPECT_NE(line.find("\"a1\":\"Alice\""), std::string::npos) << line;
        }
    PrintFigure(true);
}

TEST_F(TwoProcessLanTest, TwoComputersPlayAWholeMatchOverBluetoothOnTheInterfaceNamed) {
    PlayMatch(false, net.Name('a'), net.Name('b'));
    PrintFigure(false);
}

// The host's cable pulled mid-match: neither side hears from the other, and each says who
// left and returns to its connection screen, as when the other game closes.
TEST_F(TwoProcessLanTest, ACablePulledMidMatchTellsEachSideTheOtherHasLeft) {
    for (bool wifi : {true, false}) {
        SCOPED_TRACE(wifi ? "Wi-Fi Direct" : "Bluetooth");
        const std::vector<std::string> settings{"lan=on", "ads=off"};
        const std::string screen = wifi ? "WifiP2pUI" : "BluetoothUI";
        auto left = [&](const std::string& who) {
            return "until ev=toast text=" + who + "_has_left timeout=40\nuntil ev=screen panel=" + screen + " timeout=10\nquit\n";
        };
        // Alice's side 2 goes out after the cut and is never confirmed.
        pid_t h = Start("Alice", Host(wifi) + "side 0\nuntil ev=side id=1 timeout=30\nwait 2\nside 2\n" + left("Bob"), settings, net.Name('a'));
        ASSERT_TRUE(WaitForLog("Alice", HostReady(wifi), 20)) << Read("Alice.err");
        pid_t b = Start("Bob", Join(wifi) + "until ev=side id=0 timeout=30\nside 1\n" + left("Alice"), settings, net.Name('b'));
        ASSERT_TRUE(WaitForLog("Alice", "\"ev\":\"side\",\"id\":1,", 60)) << Read("Alice.err") << Read("Bob.err");
        ASSERT_TRUE(net.SetLink('a', false));
        EXPECT_EQ(Wait(b, 60), 0) << Read("Bob.err");
        EXPECT_EQ(Wait(h, 30), 0) << Read("Alice.err");
        EXPECT_EQ(Read("Bob.log").find("\"ev\":\"side\",\"id\":2,"), std::string::npos);
        ASSERT_TRUE(net.SetLink('a', true));
        Forget();
    }
}

}  // namespace
}  // namespace quenlit::test
