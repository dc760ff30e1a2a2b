#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connectivity/Bluetooth.h"
#include "engine/World.h"
#include "platform/AndroidJavaObject.h"
#include "platform/JavaBridge.h"
#include "platform/bluetooth/BluetoothPlugin.h"
#include "platform/bluetooth/FrameDecoder.h"
#include "platform/bluetooth/LocalBluetooth.h"
#include "platform/bluetooth/LocalBluetoothBackend.h"
#include "platform/bluetooth/Rendezvous.h"
#include "support/LoopbackPeer.h"
#include "support/BluetoothRecordingProxy.h"

namespace quenlit::test {
namespace {

using platform::FrameDecoder;
using platform::JavaValue;
using platform::LocalBluetooth;
using platform::Rendezvous;
using Strings = JavaValue::StringArray;

// A device's adapter lives as long as the process: each test gets devices of its own.
std::string UniqueName(const std::string& name) {
    // The test's name keeps devices of different tests apart within a process, and the process id
    // does so between runs at the same time. Since the address is derived from this name, it
    // differs as well.
    return name + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(getpid());
}

// A game on this machine: its World and the plugin the registry makes for it.
struct LocalDevice {
    // The address and the World are both built from the name, which works because name is declared
    // first and members are initialised in the order of their declaration.
    LocalDevice(const std::string& name_, const std::string& dir, std::function<void(platform::LocalBluetoothOptions&)> tune = {})
        : name(UniqueName(name_)), address(LocalBluetooth::AddressFor(name)), world(name) {
        platform::LocalBluetoothOptions o;
        o.name = name;
        o.rendezvousDir = dir;
        // Runs after the defaults are set, so a test can override any of them.
        if (tune) tune(o);
        // The options must be installed before the plugin is created below, as the plugin is made
        // for the World in scope and takes its adapter from there.
        LocalBluetooth::Install(world, o);
        engine::World::Scope scope(world);
        plugin = std::make_unique<platform::AndroidJavaObject>(Bluetooth::PLUGIN_CLASS);
        // One proxy serves for both object arguments, so calls made on either end up in a single
        // list in their order of arrival.
        plugin->Call("initialize", JavaValue::ObjectRef(proxy), JavaValue::ObjectRef(proxy), Bluetooth::SERVICE_NAME, Bluetooth::DEFAULT_SERVICE_UUID);
    }
    // Each call enters the World's scope first, because two or more devices live in this process
    // and the plugin must act for its own one.
    template <class... Args>
    JavaValue Call(const std::string& method, const Args&... args) {
        engine::World::Scope scope(world);
        return plugin->Call(method, args...);
    }
    // Gives 0 if the object behind the plugin is not a BluetoothPlugin. A backend of another kind
    // throws std::bad_cast, since the second cast is to a reference.
    int port() {
        auto* p = dynamic_cast<platform::BluetoothPlugin*>(plugin->object().get());
        return p ? dynamic_cast<platform::LocalBluetoothBackend&>(p->backend()).hostPort() : 0;
    }
    bool Saw(const std::string& call) const { return proxy->Saw(call); }

    std::string name;
    std::string address;
    engine::World world;
    std::shared_ptr<BluetoothRecordingProxy> proxy = std::make_shared<BluetoothRecordingProxy>();
    // Declared last and so destroyed first, while the proxy and the World it works with still
    // exist.
    std::unique_ptr<platform::AndroidJavaObject> plugin;
};

class BluetoothLocal : public ::testing::Test {
protected:
    // Adapter state and installation are static and outlast a test. Switching the adapter on again
    // keeps the test that turns it off from affecting the next one.
    ~BluetoothLocal() override {
        LocalBluetooth::SetAdapterEnabled(true);
        LocalBluetooth::Uninstall();
    }
    // Steps the Worlds until `done` holds (the I/O threads work meanwhile); gives up after
    // a generous while, so a hang fails instead of blocking.
    static bool Until(std::initializer_list<LocalDevice*> devices, const std::function<bool()>& done) {
        // With 4000 rounds of at least 2 ms each, the wait lasts 8 seconds or more before it
        // fails. Only the devices in the list are stepped, so a test has to name each one whose
        // callbacks it waits for.
        for (int i = 0; i < 4000; ++i) {
            for (LocalDevice* d : devices) d->world.Step(1.0f / 60);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Opens the folder anew for each question, so the answer comes from what is on disk and not
    // from the state of a device.
    bool Published(const std::string& address) { return Rendezvous(dir.path).Find(address).has_value(); }

    TempDir dir;
};

// Builds the frame a client sends first: a line with kind and version, then uuid, address and name
// on lines of their own. The text must fit into one frame, because the result of Encode is
// dereferenced without a check.
std::string Handshake(const std::string& uuid, const std::string& address, const std::string& name) {
    return *FrameDecoder::Encode("quenlit-bluetooth 1\nuuid=" + uuid + "\naddress=" + address + "\nname=" + name + "\n");
}

TEST_F(BluetoothLocal, TwoGamesFindEachOtherConnectAndTalk) {
    LocalDevice host("Host", dir.path, [](auto& o) { o.scanMode = 23; });
    LocalDevice client("Client", dir.path);
    // The plugin answers with a fixed address and not with the one the device is reached by, which
    // is why the tests use host.address throughout.
    EXPECT_EQ(host.Call("getAddress").AsString(), "02:00:00:00:00:00");
    EXPECT_EQ(client.Call("getName").AsString(), client.name);
    EXPECT_EQ(host.Call("getState").AsInt(), 12);
    EXPECT_EQ(host.Call("getScanMode").AsInt(), 23);

    host.Call("startHost");
    // Publishing happens on another thread. Without this wait the discovery could finish before
    // there is a host to find.
    ASSERT_TRUE(Until({&host}, [&] { return Published(host.address); }));
    client.Call("discoverDevices");
    ASSERT_TRUE(Until({&client}, [&] { return client.Saw("onDiscoveryFinished()"); }));
    // Compares the whole list, so a host reported twice, or the client finding itself, would fail
    // here as well.
    EXPECT_EQ(client.proxy->calls, (std::vector<std::string>{"onDiscoveryStarted()", "onDeviceFound(" + host.address + ", " + host.name + ")", "onDiscoveryFinished()"}));

    client.Call("startClient", host.address);
    ASSERT_TRUE(Until({&host, &client}, [&] { return client.Saw("onConnectedToHost(" + host.address + ", " + host.name + ")"); }));

    // The client joins the host with its first message: connected, then that message.
    const std::string big(FrameDecoder::MAX_FRAME, 'x');
    // The last message has exactly MAX_FRAME bytes, which shows that the limit itself is still
    // allowed.
    for (const std::string& m : {std::string("<m>1</m>"), std::string("<m>2</m>"), big}) client.Call("sendMessage", Strings{host.address}, m);
    ASSERT_TRUE(Until({&host}, [&] { return host.proxy->Starting("onMessageReceived").size() == 3; }));
    EXPECT_EQ(host.proxy->calls.back(), "onMessageReceived(" + client.address + ", " + big + ")");
    // The last call is the big message, checked above. The range from end - 4 up to but not
    // including end - 1 holds the three calls before it: connected, message 1, message 2.
    EXPECT_EQ(std::vector<std::string>(host.proxy->calls.end() - 4, host.proxy->calls.end() - 1),
              (std::vector<std::string>{"onDeviceConnected(" + client.address + ", " + client.name + ")", "onMessageReceived(" + client.address + ", <m>1</m>)",
                                        "onMessageReceived(" + client.address + ", <m>2</m>)"}));
    host.Call("sendMessageToAll", "<m>hello</m>");
    ASSERT_TRUE(Until({&client}, [&] { return client.Saw("onMessageReceived(" + host.address + ", <m>hello</m>)"); }));

    // A message that no frame can hold is refused at our end.
    client.Call("sendMessage", Strings{host.address}, big + "y");
    ASSERT_TRUE(Until({&client}, [&] { return !client.proxy->Starting("onError(Bluetooth, sendMessage, message too long").empty(); }));

    // Connecting paired them; a paired host is listed while it can be reached.
    client.Call("queryPairedDevices");
    ASSERT_TRUE(Until({&client}, [&] { return client.Saw("onQueryPairedDevice(" + host.address + ", " + host.name + ")"); }));

    host.Call("stopAcceptingNewConnectionsOnHost");
    // Only the published record goes away here; the client stays connected until cancelHost and is
    // told of the disconnection after that.
    ASSERT_TRUE(Until({&host}, [&] { return !Published(host.address); }));
    host.Call("cancelHost");
    ASSERT_TRUE(Until({&host, &client}, [&] { return client.Saw("onDeviceDisconnected(" + host.address + ")"); }));
    EXPECT_TRUE(host.proxy->Starting("onDeviceDisconnected").empty());  // it asked
    EXPECT_TRUE(host.proxy->Starting("onError").empty());
}

TEST_F(BluetoothLocal, PeersThatBreakTheHandshakeOrTheFramingAreCutOff) {
    LocalDevice host("Host", dir.path);
    host.Call("startHost");
    ASSERT_TRUE(Until({&host}, [&] { return Published(host.address) && host.port() > 0; }));
    const std::string uuid = Bluetooth::DEFAULT_SERVICE_UUID;
    struct Case {
        const char* name;
        std::string bytes;
        bool admitted;  // got as far as a connected device
    };
    // The byte strings are given an explicit length of 4 because those starting with a zero byte
    // would otherwise count as empty. In the last two cases the handshake is good, and they differ
    // in one message sent before the oversized frame. That message decides whether the game ever
    // hears of the device.
    for (const Case& c : {Case{"a length beyond any frame", std::string("\xFF\xFF\xFF\xFF", 4), false},
                          Case{"a handshake of another kind", *FrameDecoder::Encode("GET / HTTP/1.1\r\n\r\n"), false},
                          Case{"another service", Handshake("00000000-0000-0000-0000-000000000001", "5A:00:00:00:00:77", "Intruder"), false},
                          Case{"our own address", Handshake(uuid, host.address, "Mirror"), false},
                          Case{"a good handshake, then an oversized frame before a word", Handshake(uuid, "5A:00:00:00:00:79", "Mute") + std::string("\x00\x01\x00\x01", 4), false},
                          Case{"an oversized frame after a good handshake and a first message",
                               Handshake(uuid, "5A:00:00:00:00:78", "Rogue") + *FrameDecoder::Encode("<m>hi</m>") + std::string("\x00\x01\x00\x01", 4), true}}) {
        SCOPED_TRACE(c.name);
        RawPeer peer(host.port());
        ASSERT_TRUE(peer.connected);
        peer.Send(c.bytes);
        // The World has not been stepped since the bytes were sent, so the connection is cut
        // without the help of a frame. The step after it delivers any callbacks that are waiting.
        EXPECT_TRUE(peer.ClosedByPeer());
        host.world.Step(1.0f / 60);
        // A valid handshake alone is not announced to the game. Only the case that also sent a
        // complete message shows up as a connected device, and it must then be reported as
        // disconnected too.
        EXPECT_EQ(!host.proxy->Starting("onDeviceConnected").empty(), c.admitted);
        if (c.admitted) {
            ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onDeviceDisconnected(5A:00:00:00:00:78)"); }));
        }
        // Each case judges the calls made since the last clearing, so leftovers of the admitted
        // peer must not carry over.
        host.proxy->calls.clear();
    }

    // A game of another service is refused; the host is still there for ours.
    LocalDevice stranger("Stranger", dir.path, [](auto& o) { o.serviceUuid = "00000000-0000-0000-0000-000000000001"; });
    stranger.Call("startClient", host.address);
    ASSERT_TRUE(Until({&host, &stranger}, [&] { return stranger.Saw("onConnectFailed(" + host.address + ")"); }));
    LocalDevice client("Client", dir.path);
    client.Call("startClient", host.address);
    ASSERT_TRUE(Until({&host, &client}, [&] { return client.Saw("onConnectedToHost(" + host.address + ", " + host.name + ")"); }));
    client.Call("sendMessageToAll", "<m>hello</m>");
    ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onDeviceConnected(" + client.address + ", " + client.name + ")"); }));
    // Nobody hosting at an address: the attempt fails at once.
    client.Call("startClient", std::string("5A:00:00:00:00:99"));
    ASSERT_TRUE(Until({&client}, [&] { return client.Saw("onConnectFailed(5A:00:00:00:00:99)"); }));
}

TEST_F(BluetoothLocal, IdleAndFakeConnectionsDoNotKeepARealClientOutOrOffThePairedList) {
    LocalDevice host("Host", dir.path);
    host.Call("startHost");
    ASSERT_TRUE(Until({&host}, [&] { return Published(host.address) && host.port() > 0; }));
    // More idle connections than the host has room for, and strangers that get through the
    // handshake under made-up addresses but never say a word.
    std::vector<std::unique_ptr<RawPeer>> flood;
    // Opens connections and sends nothing. The vector owns the peers, which keeps their sockets
    // open until the test ends.
    auto idle = [&](int n) {
        for (int i = 0; i < n; ++i) flood.push_back(std::make_unique<RawPeer>(host.port()));
    };
    // Twice the number of links the host allows, so these connections alone would fill it if idle
    // ones were kept.
    idle(2 * platform::LocalBluetoothBackend::MAX_LINKS);
    for (int i = 0; i < 12; ++i) {
        flood.push_back(std::make_unique<RawPeer>(host.port()));
        // The counter runs from 10 to 21 and so always gives two digits, which keeps the made-up
        // addresses in the right form and different from each other.
        flood.back()->Send(Handshake(Bluetooth::DEFAULT_SERVICE_UUID, "5A:00:00:00:01:" + std::to_string(10 + i), "Fake"));
    }
    LocalDevice client("Client", dir.path);
    client.Call("startClient", host.address);
    idle(platform::LocalBluetoothBackend::MAX_WAITING);  // still coming while it joins
    ASSERT_TRUE(Until({&host, &client}, [&] { return client.Saw("onConnectedToHost(" + host.address + ", " + host.name + ")"); }));
    client.Call("sendMessageToAll", "<m>hello</m>");
    ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onMessageReceived(" + client.address + ", <m>hello</m>)"); }));
    // Twelve fakes got through the handshake, yet the list holds one entry, because a device is
    // announced with its first message and they never send one.
    EXPECT_EQ(host.proxy->Starting("onDeviceConnected"), std::vector<std::string>{"onDeviceConnected(" + client.address + ", " + client.name + ")"});
    // A connection that never introduces itself is dropped soon.
    EXPECT_TRUE(flood.back()->ClosedByPeer());

    // The host pairs with a device once the game writes to it, not for a handshake.
    Rendezvous folder(dir.path);
    // The client has connected and has even been heard by now, but the host has not written to it,
    // so nothing is stored on the host's side.
    EXPECT_TRUE(folder.Paired(host.address).empty());
    host.Call("sendMessage", Strings{client.address}, std::string("<m>welcome</m>"));
    ASSERT_TRUE(Until({&client}, [&] { return client.Saw("onMessageReceived(" + host.address + ", <m>welcome</m>)"); }));
    std::vector<Rendezvous::Peer> paired = folder.Paired(host.address);
    // Exactly one entry: the reply paired the client, and none of the made-up addresses got onto
    // the list.
    ASSERT_EQ(paired.size(), 1u);
    EXPECT_EQ(paired[0].address, client.address);
}

TEST_F(BluetoothLocal, SwitchingTheAdapterOffEndsHostingAndRequestsTurnItOn) {
    LocalDevice host("Host", dir.path);
    LocalDevice client("Client", dir.path);
    host.Call("startHost");
    ASSERT_TRUE(Until({&host}, [&] { return Published(host.address); }));
    client.Call("startClient", host.address);
    ASSERT_TRUE(Until({&host, &client}, [&] { return client.Saw("onConnectedToHost(" + host.address + ", " + host.name + ")"); }));

    // Static, so it acts on the adapters of both devices at once and not just on the host's.
    LocalBluetooth::SetAdapterEnabled(false);
    // The record is checked along with the callback because a host that is off must also disappear
    // from the folder, or others would keep finding it.
    ASSERT_TRUE(Until({&host, &client}, [&] { return host.Saw("onStateChanged(10, 13)") && !Published(host.address); }));
    // The new state comes first and the old one second, so the two calls form a chain: from 12 to
    // 13, then from 13 to 10.
    EXPECT_EQ(host.proxy->Starting("onStateChanged"), (std::vector<std::string>{"onStateChanged(13, 12)", "onStateChanged(10, 13)"}));
    EXPECT_TRUE(host.Saw("onScanModeChanged(20, 21)"));
    EXPECT_EQ(host.Call("getState").AsInt(), 10);
    host.Call("startHost");
    // Hosting with the adapter off is answered through onError, so the caller learns of it from a
    // callback on a later step.
    ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onError(Bluetooth, startHost, Bluetooth is off)"); }));

    host.Call("requestEnable");
    // Waits for the second half of the change. The step from 10 to 11 comes before it, so the next
    // line can check that one without waiting.
    ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onStateChanged(12, 11)"); }));
    EXPECT_TRUE(host.Saw("onStateChanged(11, 10)"));
    EXPECT_EQ(host.Call("getState").AsInt(), 12);
    host.Call("requestDiscoverable", 120);
    // The old value is 21, so the scan mode had returned from 20 when the adapter came on again,
    // before the request raised it to 23.
    ASSERT_TRUE(Until({&host}, [&] { return host.Saw("onScanModeChanged(23, 21)"); }));
    EXPECT_EQ(host.Call("getScanMode").AsInt(), 23);
}

TEST(BluetoothLocalFraming, AFrameHoldsAtMostItsLimitAndArrivesInPieces) {
    // Three frames in a row: a short one, an empty one and one of the largest size. The empty one
    // matters because a length of zero must still count as a frame and not as a lack of data.
    std::string frames = *FrameDecoder::Encode("ab") + *FrameDecoder::Encode("") + *FrameDecoder::Encode(std::string(FrameDecoder::MAX_FRAME, 'z'));
    FrameDecoder d;
    std::vector<std::string> got;
    // Feeding one byte at a time splits each length and each body at every possible place. The
    // inner loop then takes out whatever is complete, so a frame is returned as soon as its last
    // byte is in.
    for (char c : frames) {
        d.Feed(&c, 1);
        std::string p;
        while (d.Next(p) == FrameDecoder::Result::Frame) got.push_back(p);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"ab", "", std::string(FrameDecoder::MAX_FRAME, 'z')}));
    EXPECT_EQ(d.buffered(), 0u);
    // Encode gives nullopt above the limit, so the sending side refuses the same sizes that the
    // receiving side does.
    EXPECT_FALSE(FrameDecoder::Encode(std::string(FrameDecoder::MAX_FRAME + 1, 'z')));
    FrameDecoder big;
    // Only the length is fed and no body. The refusal therefore comes from the length alone,
    // before any data of that size has to be held.
    big.Feed("\x00\x01\x00\x01", 4);  // one byte over
    std::string p;
    EXPECT_EQ(big.Next(p), FrameDecoder::Result::TooLong);
}

TEST(BluetoothLocalRendezvous, OnlyAPrivateFolderIsUsedAndOnlyLiveRecordsCount) {
    TempDir dir;
    const std::string nested = dir.path + "/a/b";
    Rendezvous fresh(nested);
    EXPECT_TRUE(fresh.ok()) << fresh.error();
    struct stat st {};
    ASSERT_EQ(stat(nested.c_str(), &st), 0);
    // The mode is checked exactly: the owner has full access and nobody else has any. Neither a
    // nor b existed before, so the folder was created along with its parent.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string open = dir.path + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // The mode is set in a separate step because mkdir applies the umask to its mode, while chmod
    // does not.
    chmod(open.c_str(), 0777);
    EXPECT_FALSE(Rendezvous(open).ok());
    const std::string link = dir.path + "/link";
    ASSERT_EQ(symlink(nested.c_str(), link.c_str()), 0);
    // The link leads to the folder that was accepted above, so it is refused for being a link and
    // not for what it points to.
    EXPECT_FALSE(Rendezvous(link).ok());

    // Carries this process's own id, so its owner is certainly running.
    Rendezvous::Record live{"5A:00:00:00:00:01", "Live\nname", "u", 4000, 0, static_cast<long>(getpid())};
    // The id lies far above the highest one Linux gives out, so no process can own this record.
    Rendezvous::Record gone{"5A:00:00:00:00:02", "Gone", "u", 4001, 0, 0x7FFFFFF0};
    ASSERT_TRUE(fresh.Publish(live));
    ASSERT_TRUE(fresh.Publish(gone));
    // Written by hand because its port is beyond 65535, the highest there is. Three records are in
    // the folder now, and only the live one may be counted.
    std::ofstream(nested + "/host-5A-00-00-00-00-03.rec") << "quenlit-bluetooth-record 1\naddress=5A:00:00:00:00:03\nport=99999\n";
    std::vector<Rendezvous::Record> records = fresh.LiveRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].address, live.address);
    EXPECT_EQ(records[0].name, "Live name");  // shown as one plain line
    EXPECT_FALSE(std::filesystem::exists(nested + "/host-5A-00-00-00-00-02.rec"));  // cleaned away

    // Addresses are stable per name and locally administered.
    const std::string a = LocalBluetooth::AddressFor("Ann's laptop");
    EXPECT_EQ(a, LocalBluetooth::AddressFor("Ann's laptop"));
    EXPECT_NE(a, LocalBluetooth::AddressFor("Ben's laptop"));
    EXPECT_TRUE(Rendezvous::IsAddress(a));
    // The lowest bit of the first byte marks a group address and the next one a locally
    // administered address. A result of 2 means a single device with a local address: 5A, as used
    // by hand above, ends in binary 10 and passes as well.
    EXPECT_EQ(std::stoi(a.substr(0, 2), nullptr, 16) & 0x03, 0x02);
}

}  // namespace
}  // namespace quenlit::test
