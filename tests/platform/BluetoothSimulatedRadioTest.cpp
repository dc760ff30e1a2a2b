/*
 * Puts two or three plugins on one simulated radio and checks what each end hears of connections,
 * messages, dropped links, discovery and seeded faults. Tests call plugin methods, run simulated
 * time and then compare the callbacks that each device's proxy recorded as text. Most start from a
 * Pair, which installs the radio, opens both plugins and can connect them. Hosting has to start
 * before the client asks, or the client hears onConnectFailed. Runs go a little past the radio's
 * own durations, so that callbacks due at the end are in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "connectivity/Bluetooth.h"
#include "platform/bluetooth/SimulatedRadio.h"
#include "support/BluetoothRadioDevice.h"

namespace quenlit::test {
namespace {

using platform::JavaValue;
using platform::SimulatedRadio;
using Strings = JavaValue::StringArray;

const std::string HOST = "5A:00:00:00:00:01";
const std::string CLIENT = "5A:00:00:00:00:02";

// A host and a client, both plugins open, the client connected when `connect`.
struct Pair {
    // The devices are built from radio, and members are initialized in the order they are
    // declared, so radio has to stay declared first. It is then also destroyed last.
    explicit Pair(std::uint64_t seed = 1, SimulatedRadio::Faults faults = {}, bool connect = true)
        : radio(seed, faults), host(radio, HOST, "Host"), client(radio, CLIENT, "Client") {
        radio.Install();
        host.Open();
        client.Open();
        // Leaves both plugins open with nobody hosting, for tests that prepare the host
        // themselves.
        if (!connect) return;
        host.Call("startHost");
        client.Call("startClient", HOST);
        Run(SimulatedRadio::CONNECT_SECONDS + 0.1);
    }
    void Run(double seconds) { RunRadio(radio, {&host, &client}, seconds); }

    SimulatedRadio radio;
    BluetoothRadioDevice host;
    BluetoothRadioDevice client;
};

TEST(BluetoothSimulatedRadio, AClientJoinsAHostAndTheyTalkBothWays) {
    Pair p;
    // Comparing the whole list also catches a second callback for the same connection, which Saw
    // would let pass.
    EXPECT_EQ(p.host.proxy->Starting("onDeviceConnected"), std::vector<std::string>{"onDeviceConnected(5A:00:00:00:00:02, Client)"});
    EXPECT_EQ(p.client.proxy->Starting("onConnectedToHost"), std::vector<std::string>{"onConnectedToHost(5A:00:00:00:00:01, Host)"});
    EXPECT_TRUE(p.radio.Connected(HOST, CLIENT));

    p.client.Call("sendMessage", Strings{HOST}, "<m>to host</m>");
    p.host.Call("sendMessageToAll", "<m>to all</m>");
    p.Run(0.2);
    EXPECT_TRUE(p.host.proxy->Saw("onMessageReceived(5A:00:00:00:00:02, <m>to host</m>)"));
    EXPECT_TRUE(p.client.proxy->Saw("onMessageReceived(5A:00:00:00:00:01, <m>to all</m>)"));
    // One message from the client and one copy of the host's broadcast, as a single client is
    // linked: 1 + 1 = 2.
    EXPECT_EQ(p.radio.delivered(), 2u);

    // The connection paired them.
    p.client.Call("queryPairedDevices");
    p.host.Call("queryPairedDevices");
    p.Run(0.1);
    EXPECT_TRUE(p.client.proxy->Saw("onQueryPairedDevice(5A:00:00:00:00:01, Host)"));
    EXPECT_TRUE(p.host.proxy->Saw("onQueryPairedDevice(5A:00:00:00:00:02, Client)"));

    // Sending where there is no link is the plugin's "closed" error.
    p.host.Call("sendMessage", Strings{"5A:00:00:00:00:09"}, "<m/>");
    p.Run(0.1);
    EXPECT_TRUE(p.host.proxy->Saw("onError(Bluetooth, sendMessage, connection to 5A:00:00:00:00:09 closed)"));
}

TEST(BluetoothSimulatedRadio, TheEndThatDidNotAskHearsOfADroppedLink) {
    struct Case {
        const char* name;
        std::function<void(Pair&)> drop;
        // Whether each end gets onDeviceDisconnected. An end that asked for the drop expects
        // silence, and in the out of range case neither asked, so both are told.
        bool hostTold, clientTold;
    };
    for (const Case& c : {Case{"host stops hosting", [](Pair& p) { p.host.Call("cancelHost"); }, false, true},
                          Case{"host drops the client", [](Pair& p) { p.host.Call("hostRemoveConnection", CLIENT); }, false, true},
                          Case{"client leaves", [](Pair& p) { p.client.Call("cancelClient"); }, true, false},
                          Case{"out of range", [](Pair& p) { p.radio.Disconnect(HOST, CLIENT); }, true, true}}) {
        SCOPED_TRACE(c.name);
        // A new Pair for each case, so that each starts from a connected link and empty records.
        Pair p;
        c.drop(p);
        p.Run(0.2);
        EXPECT_FALSE(p.radio.Connected(HOST, CLIENT));
        EXPECT_EQ(p.host.proxy->Saw("onDeviceDisconnected(5A:00:00:00:00:02)"), c.hostTold);
        EXPECT_EQ(p.client.proxy->Saw("onDeviceDisconnected(5A:00:00:00:00:01)"), c.clientTold);
    }
}

TEST(BluetoothSimulatedRadio, AConnectionFailsWhenTheHostCannotTakeIt) {
    struct Case {
        const char* name;
        std::function<void(Pair&)> setup;
        std::string target;
    };
    for (const Case& c : {
             // Each setup spoils one condition of a good connection. In "another service" the host
             // is cleared and opened again under a different service id, so it is hosting, but not
             // the service the client asks for.
             Case{"not hosting", [](Pair&) {}, HOST},
             Case{"no longer accepting", [](Pair& p) { p.host.Call("startHost"), p.host.Call("stopAcceptingNewConnectionsOnHost"); }, HOST},
             Case{"another service", [](Pair& p) { p.host.Call("clear"), p.host.Open("00000000-0000-0000-0000-000000000001"), p.host.Call("startHost"); }, HOST},
             Case{"host adapter off", [](Pair& p) { p.host.Call("startHost"), p.radio.SetAdapterState(HOST, false); }, HOST},
             Case{"host not connectable", [](Pair& p) { p.host.Call("startHost"), p.radio.SetScanMode(HOST, 20); }, HOST},
             Case{"nobody there", [](Pair& p) { p.host.Call("startHost"); }, "5A:00:00:00:00:09"},
         }) {
        SCOPED_TRACE(c.name);
        // Unconnected, because the default would link the two before the setup could get in the
        // way.
        Pair p(1, {}, false);
        c.setup(p);
        p.client.Call("startClient", c.target);
        p.Run(SimulatedRadio::CONNECT_SECONDS + 0.1);
        EXPECT_EQ(p.client.proxy->Starting("onConnectFailed"), std::vector<std::string>{"onConnectFailed(" + c.target + ")"});
        EXPECT_TRUE(p.host.proxy->Starting("onDeviceConnected").empty());
        EXPECT_TRUE(p.client.proxy->Starting("onConnectedToHost").empty());
    }
}

TEST(BluetoothSimulatedRadio, RequestsAndDiscoveryFollowTheAdapter) {
    SimulatedRadio radio(1);
    SimulatedRadio::DeviceOptions off;
    // The host starts with its adapter at 10 and scan mode 20. Enabling it leads through 11 to 12,
    // and the scan mode is then 21.
    off.adapterState = 10;
    off.scanMode = 20;
    BluetoothRadioDevice host(radio, HOST, "Host", off);
    BluetoothRadioDevice seeker(radio, CLIENT, "Seeker");
    BluetoothRadioDevice other(radio, "5A:00:00:00:00:03", "Other");
    radio.Install();
    host.Open();
    seeker.Open();
    other.Open();
    auto run = [&](double s) { RunRadio(radio, {&host, &seeker, &other}, s); };

    EXPECT_EQ(host.Call("getState").AsInt(), 10);
    host.Call("requestEnable");
    run(SimulatedRadio::GRANT_SECONDS + 0.1);
    // The new value comes first and the previous one second, so the two calls read as 10 to 11,
    // then 11 to 12.
    EXPECT_EQ(host.proxy->Starting("onStateChanged"), (std::vector<std::string>{"onStateChanged(11, 10)", "onStateChanged(12, 11)"}));
    EXPECT_EQ(host.Call("getScanMode").AsInt(), 21);

    host.Call("requestDiscoverable", 120);
    run(SimulatedRadio::GRANT_SECONDS + 0.1);
    EXPECT_TRUE(host.proxy->Saw("onScanModeChanged(23, 21)"));

    seeker.Call("discoverDevices");
    // True at once, before any time has run.
    EXPECT_TRUE(seeker.Call("isDiscovering").AsBool());
    run(SimulatedRadio::DISCOVERY_SECONDS + 0.1);
    // The third device is in the radio too but was not made discoverable, so the exact list holds
    // the host alone.
    EXPECT_EQ(seeker.proxy->calls, (std::vector<std::string>{"onDiscoveryStarted()", "onDeviceFound(5A:00:00:00:00:01, Host)", "onDiscoveryFinished()"}));
    EXPECT_FALSE(seeker.Call("isDiscovering").AsBool());

    // The discoverable period ends on its own; then nobody is found.
    run(120);
    // The 120 s began when the request was granted. The discovery and the 120 s run since then
    // together outlast them.
    EXPECT_TRUE(host.proxy->Saw("onScanModeChanged(21, 23)"));
    seeker.proxy->calls.clear();
    seeker.Call("discoverDevices");
    run(SimulatedRadio::DISCOVERY_SECONDS + 0.1);
    EXPECT_EQ(seeker.proxy->calls, (std::vector<std::string>{"onDiscoveryStarted()", "onDiscoveryFinished()"}));

    // A cancelled discovery still says it is over, once.
    seeker.proxy->calls.clear();
    seeker.Call("discoverDevices");
    seeker.Call("cancelDiscovery");
    run(SimulatedRadio::DISCOVERY_SECONDS + 0.1);
    // The run covers the full length of a discovery, so a second finish at the time it would have
    // ended by itself would be counted here.
    EXPECT_EQ(seeker.proxy->Starting("onDiscoveryFinished").size(), 1u);

    radio.SetAdapterState(HOST, false);
    run(0.1);
    // Switching off goes from 12 through 13 to 10. This checks the last step, and the next line
    // the one between.
    EXPECT_EQ(host.proxy->Starting("onStateChanged").back(), "onStateChanged(10, 13)");
    EXPECT_TRUE(host.proxy->Saw("onStateChanged(13, 12)"));
    EXPECT_EQ(host.Call("getState").AsInt(), 10);
}

// Everything the host received, in order, and the radio's counters.
struct Outcome {
    std::vector<std::string> received;
    std::uint64_t delivered, dropped, duplicated;
    // Compares the received list in order as well as the counters, so two runs with equal counts
    // but another order of arrival differ.
    bool operator==(const Outcome&) const = default;
};

// Sends 200 numbered messages over a faulty link and returns what became of them. The seed is its
// one input, which is what lets the caller expect equal outcomes for equal seeds.
Outcome Soak(std::uint64_t seed) {
    SimulatedRadio::Faults faults;
    faults.drop = 0.2;
    faults.duplicate = 0.1;
    faults.minDelay = 0.01;
    faults.maxDelay = 0.3;
    Pair p(seed, faults);
    const int sent = 200;
    for (int i = 0; i < sent; ++i) {
        p.client.Call("sendMessage", Strings{HOST}, "<m>" + std::to_string(i) + "</m>");
        // Time runs after each tenth message, 20 times in all. A step of about 0.017 s is short
        // beside delays of up to 0.3 s, so later batches can overtake earlier ones.
        if (i % 10 == 9) p.Run(1.0 / 60);
    }
    // Longer than maxDelay, so nothing is still on its way when the counters are read.
    p.Run(1);
    Outcome o{p.host.proxy->Starting("onMessageReceived"), p.radio.delivered(), p.radio.dropped(), p.radio.duplicated()};
    // A duplicate adds a copy that can itself arrive or be lost. If 20 were duplicated and 40
    // copies dropped, 180 would be delivered: 180 + 40 = 200 + 20.
    EXPECT_EQ(o.delivered + o.dropped, sent + o.duplicated);  // every copy is accounted for
    EXPECT_EQ(o.received.size(), o.delivered);
    return o;
}

TEST(BluetoothSimulatedRadio, FaultsAreDrawnFromTheSeed) {
    Outcome first = Soak(42);
    EXPECT_EQ(Soak(42), first);
    EXPECT_NE(Soak(43), first);
    EXPECT_GT(first.dropped, 0u);
    EXPECT_GT(first.duplicated, 0u);
    // Different delays reorder.
    EXPECT_FALSE(std::is_sorted(first.received.begin(), first.received.end(), [](const std::string& a, const std::string& b) {
        // Takes 17 out of "..., <m>17</m>)": +3 steps over "<m>" and stoi stops at the "<". The
        // comparison has to be by number, since as text 10 would sort before 9.
        auto number = [](const std::string& s) { return std::stoi(s.substr(s.find("<m>") + 3)); };
        return number(a) < number(b);
    }));
}

}  // namespace
}  // namespace quenlit::test
