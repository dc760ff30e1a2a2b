/*
 * Runs several simulated Wi-Fi Direct devices in one process and checks what each game hears
 * through its plugin's callbacks. Each WifiDevice has its own World; calls go into the plugin
 * under that World's scope, and answers reach the recording proxy while the World is stepped. The
 * devices share one rendezvous folder, where they find each other, and talk over real loopback
 * sockets. Tests therefore alternate a call with Until, which steps the Worlds until the expected
 * callback is on record. RawPeer plays connections that do not keep to the protocol.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "connectivity/WifiP2p.h"
#include "engine/World.h"
#include "platform/AndroidCodes.h"
#include "platform/AndroidJavaObject.h"
#include "platform/JavaBridge.h"
#include "platform/bluetooth/LocalBluetooth.h"
#include "platform/net/FrameDecoder.h"
#include "platform/wifip2p/LocalWifiP2p.h"
#include "platform/wifip2p/LocalWifiP2pBackend.h"
#include "platform/wifip2p/WifiRendezvous.h"
#include "support/LoopbackPeer.h"
#include "support/WifiRecordingProxy.h"

namespace quenlit::test {
namespace {

using platform::FrameDecoder;
using platform::JavaValue;
using platform::LocalWifiP2p;
using Strings = JavaValue::StringArray;
// Addresses are derived from names, so the pid keeps two test runs on one machine from sharing
// either.
std::string UniqueName(const std::string& name) { return name + "-" + std::to_string(getpid()); }

// A port nobody listens on right now.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The zeroed sin_port asks the kernel to pick a free port; getsockname then reads back which
    // one it was.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// A game on this machine: its World and the plugin the registry makes for it.
struct WifiDevice {
    // The member order matters: address is computed from name, so name has to be declared, and
    // thus initialised, first.
    WifiDevice(const std::string& name_, const std::string& dir, bool wifiOn = true)
        : name(UniqueName(name_)), address(LocalWifiP2p::AddressFor(name)), world(name) {
        LocalWifiP2p::Install(world, {name, dir, wifiOn, false, ""});
        // Several Worlds live side by side in a test, so the plugin must be made, and later
        // called, with its own World current.
        engine::World::Scope scope(world);
        plugin = std::make_unique<platform::AndroidJavaObject>(WifiP2p::PLUGIN_CLASS);
        // One proxy serves as both listeners, so the callbacks land in a single list and their
        // order can be compared.
        plugin->Call("initialize", JavaValue::ObjectRef(proxy), JavaValue::ObjectRef(proxy));
    }
    template <class... Args>
    void Call(const std::string& method, const Args&... args) {
        engine::World::Scope scope(world);
        plugin->Call(method, args...);
        // ASSERT leaves only this helper, not the test that called it. Clearing the exception in
        // the message keeps it from blocking later bridge calls.
        ASSERT_FALSE(platform::JavaBridge::ExceptionCheck()) << platform::JavaBridge::ExceptionClear();
    }
    bool Saw(const std::string& call) const { return proxy->Saw(call); }
    std::vector<std::string> Starting(const std::string& p) const { return proxy->Starting(p); }

    std::string name;
    std::string address;
    engine::World world;
    std::shared_ptr<WifiRecordingProxy> proxy = std::make_shared<WifiRecordingProxy>();
    // Declared last and so destroyed first, while the World it belongs to still exists.
    std::unique_ptr<platform::AndroidJavaObject> plugin;
};

class WifiP2pLocal : public ::testing::Test {
protected:
    // The devices are locals of the test body and already gone when this runs; dir is a member and
    // is removed only afterwards.
    ~WifiP2pLocal() override { LocalWifiP2p::Uninstall(); }
    // Steps the Worlds until `done` holds; gives up after a generous while.
    static bool Until(std::initializer_list<WifiDevice*> devices, const std::function<bool()>& done) {
        // At least eight seconds of sleeping in total (4000 times 2 ms), which gives the real
        // sockets time to work between steps. Each round steps before it asks, so even a condition
        // that already holds costs one step, and a World that is not listed stands still.
        for (int i = 0; i < 4000; ++i) {
            for (WifiDevice* d : devices) d->world.Step(1.0f / 60);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // `host` owns a group and hosts on a free port; `client` joined and is connected.
    void Meet(WifiDevice& host, WifiDevice& client) {
        // Kept in the member because tests later connect to the same port again, as raw peers or
        // as a returning client.
        port = FreePort();
        host.Call("createGroup");
        // The order is fixed: the group must exist before the client can join it, and the host
        // must be listening before startClient.
        ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onGroupFormed(true, " + host.address + ")"); }));
        host.Call("startHost", port);
        client.Call("connect", host.address);
        ASSERT_TRUE(Until({&client}, [&] { return client.Saw("onGroupFormed(false, " + host.address + ")"); }));
        client.Call("startClient", host.address, port);
        ASSERT_TRUE(Until({&host, &client}, [&] { return client.Saw("onConnectedToHost(" + host.address + ", " + client.address + ")"); }));
        // The client joins the host with its first message (a game's hello).
        client.Call("sendMessageToAll", std::string("<m>hello</m>"));
        ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onMessageReceived(" + client.address + ", <m>hello</m>)"); }));
        // Comparing the whole list also catches a second report of the same peer.
        EXPECT_EQ(host.Starting("onPeerConnected"), std::vector<std::string>{"onPeerConnected(" + client.address + ")"});
    }

    // Handed to each device of a test; devices given different folders would not find one another.
    TempDir dir;
    int port = 0;
};

TEST_F(WifiP2pLocal, InitializeReportsWifiAndTheDeviceAndEnablingSwitchesItOn) {
    WifiDevice on("On", dir.path);
    WifiDevice off("Off", dir.path, false);
    ASSERT_TRUE(Until({&on, &off}, [&] { return on.proxy->calls.size() >= 2 && off.proxy->calls.size() >= 2; }));
    // The exact list: the Wi-Fi state comes first, then the device's own name and address, and
    // nothing else.
    EXPECT_EQ(on.proxy->calls, (std::vector<std::string>{"onInitialized(3, true)", "onThisDeviceChanged(3, " + on.name + ", " + on.address + ", false)"}));
    EXPECT_EQ(off.proxy->calls[0], "onInitialized(1, true)");
    // Stable per name, and not the Bluetooth address of the same name.
    EXPECT_EQ(LocalWifiP2p::AddressFor(on.name), on.address);
    EXPECT_NE(on.address, platform::LocalBluetooth::AddressFor(on.name));
    EXPECT_NE(on.address, off.address);
    // Only a device with Wi-Fi on is listed.
    platform::WifiRendezvous folder(dir.path);
    EXPECT_TRUE(folder.Find(on.address));
    EXPECT_FALSE(folder.Find(off.address));

    off.Call("enableWifi");
    ASSERT_TRUE(Until({&off}, [&] { return off.Saw("onWifiStateChanged(3, 2)"); }));
    // The first number is the state entered, the second the one left, so enabling walks 1, 2, 3.
    // The restart below goes the full round from 3 through 0, 1 and 2 back to 3.
    EXPECT_EQ(off.Starting("onWifiStateChanged"), (std::vector<std::string>{"onWifiStateChanged(2, 1)", "onWifiStateChanged(3, 2)"}));
    EXPECT_TRUE(folder.Find(off.address));

    on.Call("restartWifi");
    ASSERT_TRUE(Until({&on}, [&] { return on.Saw("onWifiStateChanged(3, 2)"); }));
    EXPECT_EQ(on.Starting("onWifiStateChanged"),
              (std::vector<std::string>{"onWifiStateChanged(0, 3)", "onWifiStateChanged(1, 0)", "onWifiStateChanged(2, 1)", "onWifiStateChanged(3, 2)"}));
}

TEST_F(WifiP2pLocal, HostAndClientMeetTalkAndADropIsReported) {
    WifiDevice host("Host", dir.path), client("Client", dir.path);
    client.Call("discoverPeers");
    // Only the client is stepped: the host is found through the shared folder, without its World
    // taking part.
    ASSERT_TRUE(Until({&client}, [&] { return client.Saw("onDiscoveryChanged(1)"); }));
    // The prefix catches both onDiscoveryChanged and onDeviceFound, in the order they came.
    const std::vector<std::string> discovery = client.Starting("onD");
    // Guards the indexing below, which needs a start, a found device and an end.
    ASSERT_GE(discovery.size(), 3u);
    EXPECT_EQ(discovery.front(), "onDiscoveryChanged(2)");
    EXPECT_EQ(discovery[1], "onDeviceFound(" + host.address + ", " + host.name + ")");
    EXPECT_EQ(discovery.back(), "onDiscoveryChanged(1)");

    Meet(host, client);
    host.Call("sendMessage", Strings{client.address}, std::string("<m>to client</m>"));
    client.Call("sendMessageToAll", std::string("<m>to host</m>"));
    // Exactly the largest frame allowed, which must still arrive whole; one byte more is refused
    // in a later test.
    const std::string big(FrameDecoder::MAX_FRAME, 'x');
    client.Call("sendMessage", Strings{host.address}, big);
    ASSERT_TRUE(Until({&host, &client}, [&] {
        return client.Saw("onMessageReceived(" + host.address + ", <m>to client</m>)") && host.Saw("onMessageReceived(" + client.address + ", <m>to host</m>)") &&
               host.Saw("onMessageReceived(" + client.address + ", " + big + ")");
    }));

    client.Call("disconnect");
    ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onPeersChanged()"); }));
    // A link going down changes the peer list only; the game's ping round finds who left.
    EXPECT_TRUE(host.Starting("onPeerDisconnected").empty());
    // Leaving was asked for: the client hears nothing of its own drop.
    EXPECT_TRUE(client.Starting("onPeerDisconnected").empty());
}

TEST_F(WifiP2pLocal, TwoDevicesWithoutAGroupAgreeThatTheGreaterAddressOwnsIt) {
    WifiDevice a("Alpha", dir.path), b("Beta", dir.path);
    ASSERT_TRUE(Until({&a, &b}, [&] { return a.Saw("onInitialized(3, true)") && b.Saw("onInitialized(3, true)"); }));
    // Compared as text. The names contain the pid, so which device is greater differs from run to
    // run, and the one that calls connect may end up as owner or as client.
    const std::string owner = std::max(a.address, b.address);
    a.Call("connect", b.address);
    ASSERT_TRUE(Until({&a, &b}, [&] { return !a.Starting("onGroupFormed").empty() && !b.Starting("onGroupFormed").empty(); }));
    for (WifiDevice* d : {&a, &b}) {
        SCOPED_TRACE(d->name);
        EXPECT_EQ(d->Starting("onGroupFormed"), (std::vector<std::string>{"onGroupFormed(" + std::string(d->address == owner ? "true" : "false") + ", " + owner + ")"}));
    }
    // A connect nobody answers fails.
    a.Call("disconnect");
    // The address comes from a name no device was installed under, so there is nobody to answer.
    a.Call("connect", platform::LocalWifiP2p::AddressFor("nobody-" + a.name));
    ASSERT_TRUE(Until({&a}, [&] { return a.Saw("onFailure(connect, 0)"); }));
}

TEST_F(WifiP2pLocal, InjectedFailuresAnswerInsteadOfWorking) {
    WifiDevice d("Device", dir.path), peer("Peer", dir.path);
    for (const char* action : {"discoverPeers", "connect", "createGroup"}) {
        SCOPED_TRACE(action);
        // Set anew for each action, since one injected failure answers one call. BUSY is the 2
        // expected in onFailure.
        LocalWifiP2p::InjectFailure(action, platform::WifiP2pManager::BUSY);
        if (std::string(action) == "connect")
            d.Call(action, peer.address);
        else
            d.Call(action);
        ASSERT_TRUE(Until({&d}, [&] { return d.Saw("onFailure(" + std::string(action) + ", 2)"); }));
    }
    // None of them did its work, and the failure was used up.
    ASSERT_TRUE(Until({&d, &peer}, [] { return true; }));
    EXPECT_TRUE(d.Starting("onDiscoveryChanged").empty());
    EXPECT_TRUE(d.Starting("onGroupFormed").empty());
    EXPECT_TRUE(peer.Starting("onGroupFormed").empty());
    // The same action again, now without an injected failure, has to work.
    d.Call("createGroup");
    ASSERT_TRUE(Until({&d}, [&] { return d.Saw("onGroupFormed(true, " + d.address + ")"); }));
}

TEST_F(WifiP2pLocal, WifiOffDropsConnectionsAndHostingAndOnComesBack) {
    WifiDevice host("Host", dir.path), client("Client", dir.path);
    Meet(host, client);
    // Not tied to one device: the switch reaches both, and each reports its own way down.
    LocalWifiP2p::SetWifiEnabled(false);
    ASSERT_TRUE(Until({&host, &client}, [&] { return host.Saw("onWifiStateChanged(1, 0)") && client.Saw("onWifiStateChanged(1, 0)"); }));
    EXPECT_EQ(host.Starting("onWifiStateChanged"), (std::vector<std::string>{"onWifiStateChanged(0, 3)", "onWifiStateChanged(1, 0)"}));
    // With Wi-Fi off the device also disappears from the folder, so others no longer find it.
    EXPECT_FALSE(platform::WifiRendezvous(dir.path).Find(host.address));
    LocalWifiP2p::SetWifiEnabled(true);
    ASSERT_TRUE(Until({&host, &client}, [&] { return host.Saw("onWifiStateChanged(3, 2)") && client.Saw("onWifiStateChanged(3, 2)"); }));
    // The connection and the group did not survive.
    host.Call("sendMessage", Strings{client.address}, std::string("lost"));
    ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onError(WifiP2p, sendMessage, connection to " + client.address + " closed)"); }));
    // Same address and port as before, but Wi-Fi coming back does not restart the hosting, so the
    // game has to set it up again.
    client.Call("startClient", host.address, port);
    ASSERT_TRUE(Until({&client}, [&] { return client.Saw("onConnectFailed(" + host.address + ")"); }));
}

TEST_F(WifiP2pLocal, OversizedFramesAndStrangersAreRefused) {
    WifiDevice host("Host", dir.path), client("Client", dir.path);
    Meet(host, client);
    // One byte over the limit is refused on the sending side: the error comes to the client, and
    // the host is not even stepped.
    client.Call("sendMessageToAll", std::string(FrameDecoder::MAX_FRAME + 1, 'x'));
    ASSERT_TRUE(Until({&client}, [&] { return !client.Starting("onError(WifiP2p, sendMessage, message too long").empty(); }));

    // A stranger speaking another protocol is cut off without a report.
    RawPeer stranger(port);
    ASSERT_TRUE(stranger.connected);
    // The frame itself is well formed; it is the text inside, not a handshake, that gets the
    // stranger cut off. The host's World is not stepped here, so the closing does not wait for the
    // game.
    stranger.Send(*FrameDecoder::Encode("GET / HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(stranger.ClosedByPeer());

    // One of ours that announces a frame beyond the limit loses its connection.
    RawPeer rogue(port);
    const std::string rogueAddress = LocalWifiP2p::AddressFor("rogue-" + host.name);
    // A valid handshake names the sender and the host it means to reach. The extra message is
    // needed because the host reports a peer only once it has said something.
    rogue.Send(*FrameDecoder::Encode("quenlit-wifi 1\naddress=" + rogueAddress + "\nname=Rogue\nhost=" + host.address + "\n") +
               *FrameDecoder::Encode("<m>hi</m>"));
    ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onPeerConnected(" + rogueAddress + ")"); }));
    // The length is passed explicitly because the bytes contain zeros; without it the string would
    // end at the first one and be empty.
    rogue.Send(std::string("\x00\x01\x00\x01", 4));
    EXPECT_TRUE(rogue.ClosedByPeer());
    ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onPeersChanged()"); }));
    EXPECT_TRUE(host.Starting("onPeerDisconnected").empty());
}

TEST_F(WifiP2pLocal, IdleAndFakeConnectionsDoNotKeepARealClientOut) {
    WifiDevice host("Host", dir.path), client("Client", dir.path);
    port = FreePort();
    host.Call("createGroup");
    ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onGroupFormed(true, " + host.address + ")"); }));
    host.Call("startHost", port);
    // Success of startHost is not reported to the game, so a throwaway connection is tried each
    // round until the port accepts one.
    ASSERT_TRUE(Until({&host}, [&] { return RawPeer(port).connected; }));
    // More idle connections than the host has room for, and strangers that get through the
    // handshake under made-up addresses but never say a word.
    std::vector<std::unique_ptr<RawPeer>> flood;
    // Kept in flood, the connections stay open and go on taking up room while the real client
    // tries to join.
    auto idle = [&](int n) {
        for (int i = 0; i < n; ++i) flood.push_back(std::make_unique<RawPeer>(port));
    };
    idle(2 * platform::LocalWifiP2pBackend::MAX_LINKS);
    for (int i = 0; i < 12; ++i) {
        flood.push_back(std::make_unique<RawPeer>(port));
        const std::string fake = LocalWifiP2p::AddressFor("fake-" + std::to_string(i) + "-" + host.name);
        // The handshake is valid and each address distinct, so these cannot be turned away as
        // malformed or as repeats of one device.
        flood.back()->Send(*FrameDecoder::Encode("quenlit-wifi 1\naddress=" + fake + "\nname=Fake\nhost=" + host.address + "\n"));
    }
    client.Call("connect", host.address);
    ASSERT_TRUE(Until({&client}, [&] { return client.Saw("onGroupFormed(false, " + host.address + ")"); }));
    client.Call("startClient", host.address, port);
    // The last of these is the connection checked at the end for having been dropped.
    idle(platform::LocalWifiP2pBackend::MAX_WAITING);  // still coming while it joins
    ASSERT_TRUE(Until({&host, &client}, [&] { return client.Saw("onConnectedToHost(" + host.address + ", " + client.address + ")"); }));
    client.Call("sendMessageToAll", std::string("<m>hello</m>"));
    ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onMessageReceived(" + client.address + ", <m>hello</m>)"); }));
    // The fakes finished their handshake but sent no message, so the real client is the only peer
    // the game hears of.
    EXPECT_EQ(host.Starting("onPeerConnected"), std::vector<std::string>{"onPeerConnected(" + client.address + ")"});
    // A connection that never introduces itself is dropped soon.
    EXPECT_TRUE(flood.back()->ClosedByPeer());
}

TEST_F(WifiP2pLocal, APortInUseIsReportedAndNothingArrivesAfterClear) {
    WifiDevice first("First", dir.path), second("Second", dir.path);
    const int shared = FreePort();
    first.Call("startHost", shared);
    // Hosting says nothing to the game; its record says the port is taken.
    ASSERT_TRUE(Until({&first}, [&] {
        // Empty until the device is listed, hence the test of r before its port is read.
        std::optional<platform::WifiRendezvous::Record> r = platform::WifiRendezvous(dir.path).Find(first.address);
        return r && r->hostPort == shared;
    }));
    second.Call("startHost", shared);
    ASSERT_TRUE(Until({&second}, [&] { return !second.Starting("onError(WifiP2p, startHost, cannot listen on port " + std::to_string(shared)).empty(); }));

    first.Call("discoverPeers");
    // Discovery has just been started, so callbacks are due when clear cuts them off. The count is
    // taken after clear, and twenty steps, a third of a second of game time, must add nothing to
    // it.
    first.Call("clear");
    const std::size_t before = first.proxy->calls.size();
    for (int i = 0; i < 20; ++i) first.world.Step(1.0f / 60);
    EXPECT_EQ(first.proxy->calls.size(), before);
    // Clearing also takes the device's record out of the folder.
    EXPECT_FALSE(platform::WifiRendezvous(dir.path).Find(first.address));
}

}  // namespace
}  // namespace quenlit::test
