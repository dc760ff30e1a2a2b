/*
 * Drives the Wi-Fi Direct bridge from both ends: a fake plugin sends it reports as the Java side
 * would, and the tests look at the calls it makes in return, the state it keeps, the screen's
 * panels and the device log. Each test builds a Rig, feeds it reports in the order a real session
 * would bring them, and runs frames where an effect is deferred. The cases go from switching and
 * restarting Wi-Fi, through discovery and failures, to forming a group, joining a match and losing
 * peers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connectivity/WifiP2p.h"
#include "connectivity/WifiP2pUI.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerMessage.h"
#include "platform/AndroidActivity.h"
#include "platform/AndroidCodes.h"
#include "support/ClientHello.h"
#include "support/ShellDevice.h"
#include "support/WifiFakePlugin.h"
#include "util/Config.h"

namespace quenlit::test {
namespace {

using platform::JavaValue;
using Role = Multiplayer::CommunicationRole;
using State = Multiplayer::State;

constexpr const char* HOST = "5A:00:00:00:00:01";
constexpr const char* CLIENT = "5A:00:00:00:00:02";

// One device with the real scene and a fake plugin behind the bridge, the screen up.
struct Rig {
    Rig() { device.Run({"call WifiP2pUI.Show", "frames 1"}); }
    // The configuration outlives the device, so a port set by one test would otherwise carry over
    // into the next.
    ~Rig() { Config::ResetToDefaults(); }

    WifiP2p& wifi() { return WifiP2p::Instance(); }
    WifiP2pUI& ui() { return *WifiP2pUI::Instance(); }
    Multiplayer& mp() { return *Multiplayer::Instance(); }
    WifiFakePlugin& plugin() { return plugins.plugin(); }
    void Report(const std::string& method, const std::vector<JavaValue>& args = {}) { plugin().Report(method, args); }
    void Frames(int n) { device.Run({"frames " + std::to_string(n)}); }
    // Gives one field of each logged event of that kind, in log order, so that a whole sequence
    // can be compared at once.
    std::vector<std::string> Values(const char* ev, const char* key) const {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : device.Events(ev)) out.push_back(ShellDevice::Text(e, key));
        return out;
    }
    // The messages of that type the bridge handed to "sendMessage".
    std::vector<MultiplayerMessage> Sent(int type) {
        std::vector<MultiplayerMessage> out;
        for (const WifiFakePlugin::Made& c : plugin().All("sendMessage")) {
            MultiplayerMessage m;
            // A call counts only with two arguments, the receivers and the text, and only if the
            // text parses; an empty result from Parse means success. Anything else is skipped
            // without failing the test.
            if (c.args.size() == 2 && MultiplayerMessage::Parse(c.args[1].AsString(), false, m).empty() && m.type() == type) out.push_back(m);
        }
        return out;
    }
    // A device connects to this host and says hello: it joins the match.
    void Joins(const std::string& address, const std::string& name) {
        Report("onPeerConnected", {address});
        // The hello names this host by its current address, so that address must already be known,
        // from Identity or from a group report, before a peer joins.
        Report("onMessageReceived", {address, ClientHello(address, name, wifi().myAddress())});
    }
    void Identity(const std::string& address, const std::string& name = "Tester") {
        Report("onThisDeviceChanged", {3, name, address, false});
    }

    // Members are built in this order and destroyed in reverse: the fake class has to be in place
    // before the device starts, and has to stay until the device is gone.
    WifiFakePluginClass plugins;
    ShellDevice device;
};

TEST(WifiP2pBridge, InitializeHandsThePluginTheActivityAndProxyAndWaitsForItsReports) {
    Rig rig;
    ASSERT_EQ(rig.plugins.made.size(), 1u);
    EXPECT_EQ(rig.plugin().Names(), (std::vector<std::string>{"initialize"}));
    const auto& init = rig.plugin().calls[0];
    ASSERT_TRUE(init.args.size() == 2 && init.args[0].isObject() && init.args[1].isObject());
    EXPECT_EQ(init.args[0].AsObject()->className(), platform::AndroidActivity::CLASS_NAME);
    EXPECT_EQ(init.args[1].AsObject()->className(), WifiP2p::CALLBACK_INTERFACE);
    // Initialized only says that the plugin has been set up. Enabled stays false until the plugin
    // itself reports the Wi-Fi state below.
    EXPECT_TRUE(rig.wifi().isInitialized());
    EXPECT_FALSE(rig.wifi().isEnabled());

    // Reports show in the log with their argument types.
    rig.Report("onInitialized", {3, true});
    rig.Report("onThisDeviceChanged", {3, std::string("Tester"), std::string(HOST), false});
    auto logged = rig.device.Events("wifi");
    ASSERT_EQ(logged.size(), 2u);
    // Arguments are logged by position as a0, a1 and so on. The search is for a bare true and a
    // bare 3, so a value logged as a quoted string would not match.
    EXPECT_EQ(logged[0].ToJson().find("\"a1\":true") != std::string::npos, true) << logged[0].ToJson();
    EXPECT_NE(logged[1].ToJson().find("\"a0\":3"), std::string::npos) << logged[1].ToJson();
    EXPECT_TRUE(rig.wifi().isEnabled());
    EXPECT_TRUE(rig.wifi().p2pSupported());
    EXPECT_EQ(rig.wifi().myAddress(), HOST);
    // Two frames give the bridge the chance to ask for something more. With Wi-Fi already on it
    // must not, and no notice comes up.
    rig.Frames(2);
    EXPECT_EQ(rig.plugin().Names(), (std::vector<std::string>{"initialize"}));
    EXPECT_FALSE(rig.ui().isInfoPanelActive());
}

TEST(WifiP2pBridge, WifiOffAtTheStartIsSwitchedOnUnderTheInfoPanel) {
    Rig rig;
    rig.Report("onInitialized", {platform::WifiManager::WIFI_STATE_DISABLED});
    rig.Frames(2);
    EXPECT_EQ(rig.plugin().Names().back(), "enableWifi");
    EXPECT_TRUE(rig.wifi().waitingForEnable());
    EXPECT_TRUE(rig.ui().isInfoPanelActive());
    // The report carries the new state first and the one before it second: disabled to enabling
    // here, enabling to enabled on the next line.
    rig.Report("onWifiStateChanged", {platform::WifiManager::WIFI_STATE_ENABLING, platform::WifiManager::WIFI_STATE_DISABLED});
    rig.Report("onWifiStateChanged", {platform::WifiManager::WIFI_STATE_ENABLED, platform::WifiManager::WIFI_STATE_ENABLING});
    rig.Frames(2);
    EXPECT_FALSE(rig.ui().isInfoPanelActive());
    EXPECT_FALSE(rig.wifi().waitingForEnable());
    EXPECT_TRUE(rig.device.IsOpen("WifiP2pUI"));
}

TEST(WifiP2pBridge, WifiSwitchedOffEndsTheScreenUnlessARestartOrEnableIsPending) {
    struct Case {
        const char* name;
        // Runs after Wi-Fi is reported on and before it is reported off, so each row differs only
        // in what the bridge is in the middle of.
        void (*before)(Rig&);
        bool endsScreen;
    };
    // RestartWifi and EnableWifi both leave the bridge waiting for Wi-Fi to come back, so a
    // disabled report is then a step on the way. In the last row there is no screen left to end,
    // so the bridge stays initialized and says nothing.
    for (const Case& c : {Case{"screen up", [](Rig&) {}, true},
                          Case{"during a restart", [](Rig& r) { r.wifi().RestartWifi(); }, false},
                          Case{"enable pending", [](Rig& r) { r.wifi().EnableWifi(); }, false},
                          Case{"screen gone, no match", [](Rig& r) { r.device.Run({"call MainMenuUI.Show", "frames 1"}); }, false}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Report("onInitialized", {3, true});
        c.before(rig);
        rig.Report("onWifiStateChanged", {platform::WifiManager::WIFI_STATE_DISABLED, platform::WifiManager::WIFI_STATE_DISABLING});
        rig.Frames(2);
        EXPECT_EQ(rig.wifi().isInitialized(), !c.endsScreen);
        // The main menu can be open for two reasons: the bridge has just ended the screen, or, in
        // the last row, the player had gone there beforehand.
        EXPECT_EQ(rig.device.IsOpen("MainMenuUI"), c.endsScreen || std::string(c.name) == "screen gone, no match");
        EXPECT_EQ(rig.Values("toast", "text"), c.endsScreen ? std::vector<std::string>{"Wi-Fi disabled"} : std::vector<std::string>{});
        // Ending the screen lets go of the plugin, and "clear" must be the last call it gets. In
        // the other rows the plugin is still needed.
        EXPECT_EQ(rig.plugin().Names().back() == "clear", c.endsScreen);
    }
}

TEST(WifiP2pBridge, ARestartShowsTheInfoPanelUntilWifiIsBack) {
    Rig rig;
    rig.Report("onInitialized", {3, true});
    // One failure and a formed group are put in first, so that the zero count and the cleared
    // group below show RestartWifi resetting them, not just their starting values.
    rig.Report("onFailure", {std::string("connect"), 0});
    rig.Report("onGroupFormed", {true, std::string(HOST)});
    rig.wifi().RestartWifi();
    EXPECT_EQ(rig.plugin().Names().back(), "restartWifi");
    EXPECT_EQ(rig.wifi().wifiProblemsCount(), 0);
    EXPECT_FALSE(rig.wifi().groupFormed());
    // The new states run 0, 1, 2: disabling, disabled, enabling. The middle report would end the
    // screen at any other time, but during a restart the screen stays and the info panel waits for
    // state 3.
    rig.Report("onWifiStateChanged", {0, 3});
    rig.Report("onWifiStateChanged", {1, 0});
    rig.Report("onWifiStateChanged", {2, 1});
    rig.Frames(2);
    EXPECT_TRUE(rig.ui().isInfoPanelActive());
    EXPECT_TRUE(rig.device.IsOpen("WifiP2pUI"));
    rig.Report("onWifiStateChanged", {3, 2});
    rig.Frames(2);
    EXPECT_FALSE(rig.ui().isInfoPanelActive());
    EXPECT_FALSE(rig.wifi().waitForWifiRestart());
}

TEST(WifiP2pBridge, DiscoveryListsEachPeerOnceAndEndsWithItsOutcome) {
    Rig rig;
    rig.Report("onInitialized", {3, true});
    rig.wifi().DiscoverDevices();
    EXPECT_EQ(rig.plugin().Names().back(), "discoverPeers");
    rig.Report("onDiscoveryChanged", {platform::WifiP2pManager::WIFI_P2P_DISCOVERY_STARTED});
    EXPECT_TRUE(rig.wifi().isDiscovering());
    // HOST is reported twice, so three reports leave two entries in the order first seen: index 1
    // is CLIENT, and index 2, just past the end, gives an empty address instead of failing.
    for (const char* address : {HOST, CLIENT, HOST}) rig.Report("onDeviceFound", {std::string(address), std::string("Peer ") + address});
    ASSERT_EQ(rig.wifi().foundDevices().size(), 2u);
    EXPECT_EQ(rig.wifi().GetFoundDeviceAddress(1), CLIENT);
    EXPECT_EQ(rig.wifi().GetFoundDeviceAddress(2), "");
    EXPECT_TRUE(rig.wifi().DeviceAlreadyAdded(HOST));
    // Addresses are compared letter for letter, so the same one in lower case counts as another
    // device.
    EXPECT_FALSE(rig.wifi().DeviceAlreadyAdded("5a:00:00:00:00:01"));
    rig.Report("onDiscoveryChanged", {platform::WifiP2pManager::WIFI_P2P_DISCOVERY_STOPPED});
    // The stop report clears both flags: the one set while waiting for a search and the one that
    // says a search is running.
    EXPECT_FALSE(rig.wifi().waitingForDiscovery());
    EXPECT_FALSE(rig.wifi().isDiscovering());
    // A new search starts from an empty list.
    rig.wifi().DiscoverDevices();
    EXPECT_TRUE(rig.wifi().foundDevices().empty());
    rig.Report("onDeviceFound", {std::string(HOST), std::string("Peer")});
    EXPECT_EQ(rig.wifi().foundDevices().size(), 1u);
}

TEST(WifiP2pBridge, FailuresToastByReasonAndTheThirdOffersARestartOnce) {
    Rig rig;
    rig.Report("onInitialized", {3, true});
    rig.device.Run({"call WifiP2pUI.ShowDiscoveryPanel", "frames 1"});
    // The first failure of a search already closes the scan panel, but two are still below the
    // three that bring up the problem panel.
    for (int i = 0; i < 2; ++i) rig.Report("onFailure", {std::string("discoverPeers"), platform::WifiP2pManager::BUSY});
    rig.Frames(2);
    EXPECT_FALSE(rig.ui().isScanPanelActive());
    EXPECT_FALSE(rig.ui().isProblemPanelActive());
    rig.Report("onFailure", {std::string("discoverPeers"), platform::WifiP2pManager::BUSY});
    rig.Frames(2);
    EXPECT_TRUE(rig.ui().isProblemPanelActive());
    rig.device.Run({"call WifiP2pUI.HideProblemPanel", "frames 1"});
    // Failures four to six come from other methods and still add to the same count, giving 6. The
    // panel was offered at three and is not offered again.
    rig.Report("onFailure", {std::string("createGroup"), platform::WifiP2pManager::P2P_UNSUPPORTED});
    rig.Report("onFailure", {std::string("stopPeerDiscovery"), platform::WifiP2pManager::ERROR});
    // 7 is not one of the reasons with a text of its own, so it falls back to the internal error
    // text that ERROR also gets.
    rig.Report("onFailure", {std::string("connect"), 7});
    rig.Frames(2);
    EXPECT_FALSE(rig.ui().isProblemPanelActive());
    EXPECT_EQ(rig.wifi().wifiProblemsCount(), 6);
    // Toasts queue up and are noted as each one shows.
    rig.Frames(800);
    EXPECT_EQ(rig.Values("toast", "text"), (std::vector<std::string>{"Wi-Fi Direct is busy", "Wi-Fi Direct is busy", "Wi-Fi Direct is busy",
                                                                    "Wi-Fi Direct not supported", "Wi-Fi Direct internal error", "Wi-Fi Direct internal error"}));
}

TEST(WifiP2pBridge, ErrorsAboutLostLinksAreIgnoredOthersAreReportedAndCounted) {
    Rig rig;
    // Five wordings of a link that went away, in upper and lower case and with other words around
    // them. A peer leaving is ordinary, so none of them may push the count towards the problem
    // panel.
    for (const char* message : {"socket closed", "connect failed: ECONNREFUSED (Connection refused)", "ETIMEDOUT", "write: Broken pipe", "read timed out"})
        rig.Report("onError", {std::string("WifiP2p"), std::string("sendMessage"), std::string(message)});
    EXPECT_EQ(rig.wifi().wifiProblemsCount(), 0);
    EXPECT_TRUE(rig.device.Events("error").empty());
    // The test is case-sensitive.
    rig.Report("onError", {std::string("WifiP2p"), std::string("startHost"), std::string("Socket CLOSED by policy")});
    EXPECT_EQ(rig.wifi().wifiProblemsCount(), 1);
    EXPECT_EQ(rig.Values("error", "script"), (std::vector<std::string>{"WifiP2p"}));
    EXPECT_EQ(rig.Values("error", "method"), (std::vector<std::string>{"startHost"}));
    // The plugin's message goes unchanged into the code field, beside the script and the method it
    // names.
    EXPECT_EQ(rig.Values("error", "code"), (std::vector<std::string>{"Socket CLOSED by policy"}));
    rig.Report("onStateChanged", {5});
    // A state number the bridge has no meaning for is logged as an error instead of being passed
    // over.
    EXPECT_EQ(rig.Values("error", "code").back(), "unknown-state");
}

TEST(WifiP2pBridge, AGroupFormedTwiceStartsTheRoleOnceOnTheConfiguredPort) {
    for (bool owner : {true, false}) {
        SCOPED_TRACE(owner ? "owner" : "member");
        Rig rig;
        // The port has to be set before the group forms, since forming it is what starts the host
        // or client with that port.
        Config::Set(Config::WIFI_PORT, "40123");
        rig.Report("onInitialized", {3, true});
        // The owner replaces this address with the one from the group report. A member keeps it
        // for now and learns its own only once it is connected to the host.
        rig.Identity("02:00:00:00:00:00");
        rig.Report("onGroupFormed", {owner, std::string(HOST)});
        rig.Report("onGroupFormed", {owner, std::string(HOST)});
        // The identity is fixed once the group stands.
        rig.Identity(CLIENT, "Other");
        rig.Frames(2);
        const char* start = owner ? "startHost" : "startClient";
        auto calls = rig.plugin().All(start);
        ASSERT_EQ(calls.size(), 1u);
        // The port comes last for both roles; startClient has the host's address in front of it.
        EXPECT_EQ(calls[0].args.back().AsInt(), 40123);
        EXPECT_EQ(rig.mp().technology, Multiplayer::Technology::Wifi);
        EXPECT_EQ(rig.mp().communicationRole, owner ? Role::Server : Role::Client);
        EXPECT_EQ(rig.wifi().myName(), "Tester");
        if (owner) {
            EXPECT_EQ(rig.wifi().myAddress(), HOST);
            EXPECT_EQ(rig.mp().state, State::MatchSetup);
            // The owner is in its own match as soon as the group stands, under the address the
            // group report gave.
            ASSERT_TRUE(rig.mp().myParticipantOrNull());
            EXPECT_EQ(rig.mp().myParticipantOrNull()->id, HOST);
        } else {
            EXPECT_EQ(calls[0].args[0].AsString(), HOST);
            EXPECT_EQ(rig.wifi().myAddress(), "02:00:00:00:00:00");
        }
    }
    // A port setting that is no port leaves the standard one.
    Config::Set(Config::WIFI_PORT, "http");
    EXPECT_EQ(WifiP2p::Port(), WifiP2p::PORT);
    // The Rigs of the loop are gone by now, so no destructor will put this setting back.
    Config::ResetToDefaults();
}

TEST(WifiP2pBridge, AClientConnectedToTheHostJoinsTheMatchAndSendsItsHello) {
    Rig rig;
    rig.Report("onInitialized", {3, true});
    rig.Identity("02:00:00:00:00:00", "Client <b>one</b>");
    rig.Report("onGroupFormed", {false, std::string(HOST)});
    // The host's address comes first and this device's own second; the second one replaces the
    // address from Identity.
    rig.Report("onConnectedToHost", {std::string(HOST), std::string(CLIENT)});
    rig.Frames(3);
    EXPECT_EQ(rig.wifi().myAddress(), CLIENT);
    EXPECT_EQ(rig.plugin().All("stopDiscovery").size(), 1u);
    EXPECT_EQ(rig.mp().state, State::MatchSetup);
    ASSERT_TRUE(rig.mp().GetParticipant(HOST));
    // The host has not told its name yet, so its address stands in for it.
    EXPECT_EQ(rig.mp().GetParticipant(HOST)->name, HOST);
    EXPECT_TRUE(rig.ui().isClientPanelActive());
    auto hellos = rig.Sent(MultiplayerMessage::TYPE_HELLO_MESSAGE);
    ASSERT_EQ(hellos.size(), 1u);
    // The keys are written out here instead of taken from the constants, so a key changed in the
    // message format fails this test even if both sides of the game still agree.
    EXPECT_EQ(hellos[0].Get("pi"), CLIENT);
    // The markup in the name travels as it is. Making it harmless is left to the place that shows
    // the name.
    EXPECT_EQ(hellos[0].Get("pn"), "Client <b>one</b>");
    EXPECT_EQ(hellos[0].Get("pci"), std::to_string(rig.mp().myParticipantOrNull()->colorIndex));
    EXPECT_EQ(hellos[0].Get("plmi"), "0");
    EXPECT_EQ(hellos[0].Get("ypi"), HOST);
    auto to = rig.plugin().All("sendMessage")[0].args[0].AsStringArray();
    EXPECT_EQ(to, (JavaValue::StringArray{HOST}));

    // The host gone during setup: the client gives up the connection.
    rig.Report("onPeerDisconnected", {std::string(HOST)});
    rig.Frames(2);
    // Only a host removes a single connection. A client that has lost its host has just that one
    // link and leaves the match setup instead.
    EXPECT_TRUE(rig.plugin().All("hostRemoveConnection").empty());
    EXPECT_FALSE(rig.ui().isClientPanelActive());
}

TEST(WifiP2pBridge, PeersChangedStartsAPingRoundOnlyWithConnectedParticipantsAndNoInfoPanel) {
    struct Case {
        const char* name;
        bool connected;
        bool infoPanel;
        bool pings;
    };
    for (const Case& c : {Case{"nobody connected", false, false, false}, Case{"a client connected", true, false, true},
                          Case{"info panel showing", true, true, false}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Report("onInitialized", {3, true});
        rig.Identity(HOST);
        rig.Report("onGroupFormed", {true, std::string(HOST)});
        if (c.connected) rig.Joins(CLIENT, "Client");
        rig.Frames(2);
        if (c.infoPanel) rig.mp().ShowHostConnectionInfoPanel();
        // The join may already have caused pings, so only those sent beyond this number count as
        // the answer to the peers report.
        const std::size_t before = rig.Sent(MultiplayerMessage::TYPE_PING_MESSAGE).size();
        rig.Report("onPeersChanged");
        rig.Frames(2);
        EXPECT_EQ(rig.Sent(MultiplayerMessage::TYPE_PING_MESSAGE).size() > before, c.pings);
    }
}

TEST(WifiP2pBridge, AHostDropsAClientAndReportsOnlyAnUnknownOne) {
    Rig rig;
    rig.Report("onInitialized", {3, true});
    rig.Identity(HOST);
    rig.Report("onGroupFormed", {true, std::string(HOST)});
    rig.Joins(CLIENT, "Client");
    rig.Frames(2);
    ASSERT_TRUE(rig.mp().GetParticipant(CLIENT));
    rig.Report("onPeerDisconnected", {std::string(CLIENT)});
    // This address never connected, so it belongs neither to a participant nor to a waiting peer.
    // The plugin is told to drop it all the same, hence two removals but a single error.
    rig.Report("onPeerDisconnected", {std::string("5A:00:00:00:00:09")});
    auto removed = rig.plugin().All("hostRemoveConnection");
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].args[0].AsString(), CLIENT);
    EXPECT_EQ(rig.Values("error", "code"), (std::vector<std::string>{"participant-null"}));
}

TEST(WifiP2pBridge, AConnectedPeerJoinsTheHostsMatchOnlyWithItsHelloAndLeavesQuietlyBefore) {
    Rig rig;
    rig.Report("onInitialized", {3, true});
    rig.Identity(HOST);
    rig.Report("onGroupFormed", {true, std::string(HOST)});
    rig.Report("onPeerConnected", {std::string(CLIENT)});
    // This second peer never says hello, so it stays outside the match for the whole test.
    rig.Report("onPeerConnected", {std::string("5A:00:00:00:00:03")});
    rig.Frames(2);
    EXPECT_FALSE(rig.mp().GetParticipant(CLIENT));
    rig.Report("onMessageReceived", {std::string(CLIENT), ClientHello(CLIENT, "Client", HOST)});
    rig.Frames(2);
    EXPECT_TRUE(rig.mp().GetParticipant(CLIENT));
    rig.Report("onPeerDisconnected", {std::string("5A:00:00:00:00:03")});
    EXPECT_EQ(rig.plugin().All("hostRemoveConnection").back().args[0].AsString(), "5A:00:00:00:00:03");
    // A peer still waiting for its hello is known to the bridge, so its leaving is no error,
    // unlike that of an address nobody has heard of.
    EXPECT_TRUE(rig.Values("error", "code").empty());
    // The host itself is not counted, and neither is the peer that left before its hello.
    EXPECT_EQ(rig.mp().connectedParticipantsCount(), 1);
}

}  // namespace
}  // namespace quenlit::test
