/*
 * Drives the Bluetooth bridge, its screen and the match the way a phone would, and checks what
 * comes out as plugin calls, panels, toasts and logged errors. Every test but the last builds a
 * Rig, where scripted screen calls end up as recorded calls on a fake plugin and Report plays the
 * plugin's callbacks back. The bridge has to be initialised before a callback is reported, which
 * opening the screen does. Match state changes within the report, but panels may follow a frame
 * later, so tests run frames before they read the screen. The last test puts two devices on one
 * simulated radio and selects each device's singletons by world scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connectivity/Bluetooth.h"
#include "connectivity/BluetoothUI.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerMessage.h"
#include "platform/AndroidActivity.h"
#include "platform/AndroidCodes.h"
#include "platform/JavaBridge.h"
#include "platform/bluetooth/SimulatedRadio.h"
#include "support/BluetoothFakePlugin.h"
#include "support/ClientHello.h"
#include "support/ShellDevice.h"
#include "util/Config.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"

namespace quenlit::test {
namespace {

using platform::JavaValue;
using Role = Multiplayer::CommunicationRole;
using State = Multiplayer::State;

// One device with the real scene and a fake plugin behind the bridge.
struct Rig {
    // The adapter's answers go in at construction, so a case edits its Answers before it builds
    // the Rig; the bridge then reads them while it initialises.
    explicit Rig(BluetoothFakePlugin::Answers answers = {}) : plugins(answers) {}

    // These accessors look the singleton up on each call instead of keeping a pointer. ui() and
    // mp() dereference what they get, so they need the loaded scene.
    Bluetooth& bt() { return Bluetooth::Instance(); }
    BluetoothUI& ui() { return *BluetoothUI::Instance(); }
    Multiplayer& mp() { return *Multiplayer::Instance(); }
    BluetoothFakePlugin& plugin() { return plugins.plugin(); }
    // Calls back as the plugin would, with the arguments in the callback's own order. No frame
    // runs here, so a test can look at the state both before and after the screen catches up.
    void Report(const std::string& method, const std::vector<JavaValue>& args = {}) { plugin().Report(method, args); }
    void Frames(int n) { device.Run({"frames " + std::to_string(n)}); }

    // Gives null when the screen has no panel object, the panel is missing or nothing in it has
    // that name, so callers test the result or pass it to TextOf, which takes null.
    engine::GameObject* Under(const char* panel, const char* name) {
        engine::GameObject* p = ui().panel ? ui().panel->Find(panel) : nullptr;
        return p ? p->FindDeep(name) : nullptr;
    }
    static std::string TextOf(engine::GameObject* go) {
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text.get() : "<none>";
    }
    // The names a connected list shows, in order.
    std::vector<std::string> Entries(const char* panel) {
        // A missing list and a list without entries both give an empty vector; children without a
        // Text are skipped.
        std::vector<std::string> out;
        if (engine::GameObject* list = Under(panel, "ConnectedDevices"))
            for (std::size_t i = 0; i < list->childCount(); ++i)
                if (auto* t = list->GetChild(i)->GetComponentInChildren<engine::Text>()) out.push_back(t->text);
        return out;
    }
    std::vector<std::string> ErrorCodes() const {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : device.Events("error")) out.push_back(ShellDevice::Text(e, "code"));
        return out;
    }
    std::vector<std::string> Toasts() const {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : device.Events("toast")) out.push_back(ShellDevice::Text(e, "text"));
        return out;
    }
    // The screen up, the bridge initialised.
    void OpenScreen() { device.Run({"call BluetoothUI.Show", "frames 1"}); }
    // Hosting, with the host panel up.
    void Host() {
        // Reaches the host panel when the adapter's scan mode lets others connect. With
        // SCAN_MODE_NONE, StartHost opens the discoverable panel instead, as
        // BecomingDiscoverableOnRequestStartsHosting shows.
        OpenScreen();
        device.Run({"call BluetoothUI.StartHost", "frames 1"});
    }
    // A device connects to this host and says hello: it joins the match.
    void Joins(const std::string& address, const std::string& name) {
        // Both reports are needed, in this order: the connection alone does not make a
        // participant, the hello does. The host's list shows the name given with the connection,
        // not the one in the hello.
        Report("onDeviceConnected", {address, name});
        Report("onMessageReceived", {address, ClientHello(address, name, bt().myAddress())});
    }
    // Joined to the host at `host` as a client.
    void JoinedTo(const std::string& host, const std::string& name) {
        // The paired device has to be reported and given a frame before the click, because the
        // click picks it by its row, 0. onConnectedToHost then stands for the plugin's answer to
        // startClient, and the client panel and the sent hello can be read after the last two
        // frames.
        OpenScreen();
        device.Run({"call BluetoothUI.ShowDiscoveryPanel", "frames 1"});
        Report("onQueryPairedDevice", {host, name});
        device.Run({"frames 1", "call BluetoothUI.OnPairedDeviceClick 0"});
        Report("onConnectedToHost", {host, name});
        Frames(2);
    }

    // Declared before the device, so the fake plugin class is there before the scene is built and
    // outlives it on the way down, since members are destroyed in reverse order.
    BluetoothFakePluginClass plugins;
    ShellDevice device;
};

TEST(BluetoothBridge, InitializeHandsThePluginTheActivityProxyAndServiceThenReadsTheAdapter) {
    Rig rig;
    rig.OpenScreen();
    ASSERT_EQ(rig.plugins.made.size(), 1u);
    // The whole call list is compared, so order counts: initialize comes first and isAvailable
    // precedes every read of the adapter. A new call during start-up has to be added here.
    EXPECT_EQ(rig.plugin().Names(), (std::vector<std::string>{"initialize", "isAvailable", "getState", "getScanMode", "isDiscovering", "getAddress", "getName"}));
    auto init = rig.plugin().Last("initialize");
    ASSERT_TRUE(init && init->args.size() == 4);
    // Checked before AsObject, so a wrong argument type stops the test here. The first argument is
    // the activity, the second the object that receives the plugin's callbacks.
    ASSERT_TRUE(init->args[0].isObject() && init->args[1].isObject());
    EXPECT_EQ(init->args[0].AsObject()->className(), platform::AndroidActivity::CLASS_NAME);
    EXPECT_EQ(init->args[1].AsObject()->className(), Bluetooth::CALLBACK_INTERFACE);
    EXPECT_EQ(init->args[2].AsString(), "Quenlit");
    EXPECT_EQ(init->args[3].AsString(), Config::Get(Config::BLUETOOTH_SERVICE_UUID));
    EXPECT_TRUE(rig.bt().isInitialized());
    EXPECT_TRUE(rig.bt().isEnabled());
    EXPECT_TRUE(rig.bt().isConnectable());
    EXPECT_FALSE(rig.bt().isDiscoverable());
    EXPECT_EQ(rig.bt().myAddress(), "02:00:00:00:00:00");
    EXPECT_EQ(rig.bt().myName(), "Tester");
    EXPECT_TRUE(rig.device.IsOpen("BluetoothUI"));
    EXPECT_TRUE(rig.ErrorCodes().empty());
}

// Without Bluetooth the reading stops at isAvailable. A state or scan mode of -1 is reported under
// its own code, yet the remaining reads still run through to getName. The bridge counts as
// initialised in each of these cases.
TEST(BluetoothBridge, AnAdapterThatCannotBeReadIsReported) {
    struct Case {
        const char* name;
        std::function<void(BluetoothFakePlugin::Answers&)> answer;
        std::vector<std::string> errors;
        const char* lastCall;
    };
    for (const Case& c : {Case{"no Bluetooth", [](auto& a) { a.available = false; }, {"bluetooth-not-available"}, "isAvailable"},
                          Case{"no adapter state", [](auto& a) { a.state = -1; }, {"getState-adapter-null"}, "getName"},
                          Case{"no scan mode", [](auto& a) { a.scanMode = -1; }, {"getScanMode-adapter-null"}, "getName"}}) {
        SCOPED_TRACE(c.name);
        BluetoothFakePlugin::Answers answers;
        c.answer(answers);
        Rig rig(answers);
        // Initialises the bridge directly instead of through the screen. The screen may go on to
        // call requestEnable, as the block after the loop shows, and getName or isAvailable would
        // then not be the last call.
        rig.bt().Initialize();
        EXPECT_EQ(rig.ErrorCodes(), c.errors);
        EXPECT_EQ(rig.plugin().Names().back(), c.lastCall);
        EXPECT_TRUE(rig.bt().isInitialized());
    }
    // Without Bluetooth the state stays unread, so the screen goes on to ask for it.
    BluetoothFakePlugin::Answers none;
    none.available = false;
    Rig rig(none);
    rig.OpenScreen();
    EXPECT_EQ(rig.bt().state(), 0);
    EXPECT_TRUE(rig.plugin().Last("requestEnable"));
    EXPECT_FALSE(rig.device.IsOpen("BluetoothUI"));
}

// The outcome depends on the new state, on whether an enable request is pending and on what is
// open. State 12 opens the screen if it was asked for and otherwise leaves the menu alone. State
// 13 changes nothing on the main menu, but on the Bluetooth screen or in a match it clears the
// plugin, shows one toast and returns to the menu.
TEST(BluetoothBridge, AdapterStateChangesShowTheScreenOrEndEverything) {
    struct Case {
        const char* name;
        int startState;
        std::function<void(Rig&)> setup;
        int state;
        bool screenOpen, cleared, menuOpen;
    };
    // The Bluetooth screen is opened first because that initialises the bridge; without it there
    // would be no plugin to report the state change.
    auto onMenu = [](Rig& r) {
        r.OpenScreen();
        r.device.Run({"call MainMenuUI.Show"});
    };
    // Brings a host and one joined client into a started match, so the end of the adapter has a
    // connection to cancel as well as a screen to close.
    auto match = [](Rig& r) {
        r.Host();
        r.Joins("AA:00:00:00:00:01", "Ann");
        r.Frames(1);
        r.mp().StartMatch();
        r.Frames(1);
    };
    for (const Case& c : {
             // Starting from 10, OpenScreen leaves an enable request pending instead of showing
             // the screen. The report of 12 then answers that request: the screen opens, the
             // pending flag drops and nothing is cleared.
             Case{"on after an enable request", 10, [](Rig& r) { r.OpenScreen(); }, 12, true, false, false},
             Case{"on without a request", 12, onMenu, 12, false, false, true},
             Case{"turning off on the main menu", 12, onMenu, 13, false, false, true},
             Case{"turning off on the Bluetooth screen", 12, [](Rig& r) { r.OpenScreen(); }, 13, false, true, true},
             Case{"turning off during a match", 12, match, 13, false, true, true},
         }) {
        SCOPED_TRACE(c.name);
        BluetoothFakePlugin::Answers answers;
        answers.state = c.startState;
        Rig rig(answers);
        c.setup(rig);
        // Read before the report, since ending the match puts the state back to StandBy and the
        // information would be lost.
        const bool matchRan = rig.mp().state == State::Connected;
        // The second argument is the previous state: 11 when the adapter reaches 12, and 12 when
        // it goes to 13.
        rig.Report("onStateChanged", {c.state, c.state == 12 ? 11 : 12});
        rig.Frames(2);
        EXPECT_EQ(rig.bt().state(), c.state);
        EXPECT_FALSE(rig.bt().waitingForBTEnable());
        EXPECT_EQ(rig.device.IsOpen("BluetoothUI"), c.screenOpen);
        EXPECT_EQ(rig.device.IsOpen("MainMenuUI"), c.menuOpen);
        EXPECT_EQ(rig.bt().isInitialized(), !c.cleared);
        // The plugin's record can still be read after the bridge has let go of it, because the
        // fake class keeps its own reference to what it made.
        EXPECT_EQ(rig.plugin().Last("clear").has_value(), c.cleared);
        std::vector<std::string> toasts = rig.Toasts();
        EXPECT_EQ(std::count(toasts.begin(), toasts.end(), "Bluetooth disabled"), c.cleared ? 1 : 0);
        if (c.cleared) {
            EXPECT_EQ(rig.mp().state, State::StandBy);
        }
        if (matchRan) {
            EXPECT_TRUE(rig.plugin().Last("cancelHost"));
        }
    }
}

// Turning Bluetooth off on its own screen clears the bridge, so the next OpenScreen has to
// initialise again: two plugins have been made by then, not one reused.
TEST(BluetoothBridge, TheDisabledToastIsLongAndTheNextScreenMakesANewPlugin) {
    Rig rig;
    rig.OpenScreen();
    rig.Report("onStateChanged", {13, 12});
    rig.Frames(1);
    const engine::LogEvent toast = rig.device.Events("toast").back();
    EXPECT_EQ(ShellDevice::Text(toast, "text"), "Bluetooth disabled");
    EXPECT_EQ(ShellDevice::Text(toast, "duration"), "3.5");
    rig.OpenScreen();
    EXPECT_EQ(rig.plugins.made.size(), 2u);
    EXPECT_TRUE(rig.plugin().Last("initialize"));
}

// While hosting, 23 falling to 21 shows the hint, and falling to 20 opens the discoverable panel
// with the host panel still active. Rising from 21 to 23 shows the hint if nobody asked for it and
// leaves it hidden if a request was pending. The report clears the pending flag in each case.
TEST(BluetoothBridge, ScanModeChangesWhileHostingShowHintsAndPanels) {
    struct Case {
        const char* name;
        int startMode;
        bool request;  // a discoverable request is pending
        int mode;
        bool infoShown, discoverablePanel;
    };
    for (const Case& c : {Case{"discoverable period over", 23, false, 21, true, false},
                          Case{"no longer connectable", 23, false, 20, false, true},
                          Case{"discoverable without a request", 21, false, 23, true, false},
                          Case{"discoverable after a request", 21, true, 23, false, false}}) {
        SCOPED_TRACE(c.name);
        BluetoothFakePlugin::Answers answers;
        answers.scanMode = c.startMode;
        Rig rig(answers);
        rig.Host();
        ASSERT_TRUE(rig.ui().isHostPanelActive());
        // Requested after Host(), so hosting already runs when the answer arrives. This is what
        // separates the case from BecomingDiscoverableOnRequestStartsHosting, where the same
        // answer starts it.
        if (c.request) rig.bt().RequestDiscoverable();
        rig.Report("onScanModeChanged", {c.mode, c.startMode});
        rig.Frames(1);
        EXPECT_EQ(rig.bt().scanMode(), c.mode);
        EXPECT_FALSE(rig.bt().waitingForBTDiscoverable());
        engine::GameObject* info = rig.Under("HostPanel", "DiscoverableInfo");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->activeSelf(), c.infoShown);
        EXPECT_EQ(rig.ui().isDiscoverablePanelActive(), c.discoverablePanel);
        EXPECT_TRUE(rig.ui().isHostPanelActive());
        std::vector<std::string> names = rig.plugin().Names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "startHost"), 1);  // hosting already, not started again
    }
}

// With no scan mode to connect by, StartHost opens the discoverable panel and the plugin is not
// told to host yet. The request goes out, and the report of 23 is what finally calls startHost and
// sets the match up as a Bluetooth server.
TEST(BluetoothBridge, BecomingDiscoverableOnRequestStartsHosting) {
    BluetoothFakePlugin::Answers answers;
    answers.scanMode = platform::BluetoothAdapter::SCAN_MODE_NONE;
    Rig rig(answers);
    rig.OpenScreen();
    rig.device.Run({"call BluetoothUI.StartHost"});
    ASSERT_TRUE(rig.ui().isDiscoverablePanelActive());
    rig.device.Run({"call BluetoothUI.RequestDiscoverable"});
    auto request = rig.plugin().Last("requestDiscoverable");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->args.at(0).AsInt(), 120);
    // Asking is not enough: hosting waits for the scan mode report, as the person may still
    // refuse.
    EXPECT_FALSE(rig.plugin().Last("startHost"));
    rig.Report("onScanModeChanged", {23, 20});
    rig.Frames(1);
    EXPECT_TRUE(rig.plugin().Last("startHost"));
    EXPECT_TRUE(rig.ui().isHostPanelActive());
    EXPECT_FALSE(rig.Under("HostPanel", "DiscoverableInfo")->activeSelf());
    EXPECT_EQ(rig.mp().technology, Multiplayer::Technology::Bluetooth);
    EXPECT_EQ(rig.mp().communicationRole, Role::Server);
    EXPECT_EQ(rig.mp().state, State::MatchSetup);
}

TEST(BluetoothBridge, DiscoveryFillsTheFoundTableAndOnlyItsOwnEndTouchesTheScreen) {
    Rig rig;
    rig.OpenScreen();
    rig.device.Run({"call BluetoothUI.ShowDiscoveryPanel", "frames 1"});
    engine::GameObject* title = rig.ui().panel->Find("ScanPanel")->GetChild(0)->Find("Title");
    ASSERT_TRUE(title);
    struct Case {
        const char* name;
        std::vector<std::string> found;
        const char* title;
    };
    // Both cases run on the same rig, so the second also checks that a new search empties the
    // table: two devices are left from the first, and the size must then be 0.
    for (const Case& c : {Case{"two devices", {"AA:00:00:00:00:01", "AA:00:00:00:00:02"}, "Search finished"}, Case{"nothing", {}, "No device found"}}) {
        SCOPED_TRACE(c.name);
        rig.device.Run({"call BluetoothUI.Scan"});
        // Set by the request itself, before the plugin has reported that the search began; the end
        // of the search clears it.
        EXPECT_TRUE(rig.bt().waitingForDiscovery());
        rig.Report("onDiscoveryStarted");
        rig.Frames(1);
        EXPECT_TRUE(rig.bt().isDiscovering());
        EXPECT_EQ(Rig::TextOf(title), "Searching...");
        for (std::size_t i = 0; i < c.found.size(); ++i) rig.Report("onDeviceFound", {c.found[i], "Phone " + std::to_string(i)});
        rig.Report("onDiscoveryFinished");
        rig.Frames(1);
        EXPECT_FALSE(rig.bt().isDiscovering());
        EXPECT_FALSE(rig.bt().waitingForDiscovery());
        EXPECT_EQ(Rig::TextOf(title), c.title);
        ASSERT_EQ(rig.bt().foundDevices().size(), c.found.size());
        for (std::size_t i = 0; i < c.found.size(); ++i) EXPECT_EQ(rig.bt().GetFoundDeviceAddress(static_cast<int>(i)), c.found[i]);
    }
    // A second end with no discovery of ours in between leaves the screen alone.
    rig.ui().SetDiscoveryTitle("Bluetooth devices");
    // The title just set acts as a marker: the search texts would replace it if the stray end were
    // taken for one of ours.
    rig.Frames(1);
    rig.Report("onDiscoveryFinished");
    rig.Frames(1);
    EXPECT_EQ(Rig::TextOf(title), "Bluetooth devices");
    // The last search found nothing, so index 5 is past the end; the lookup gives an empty address
    // instead of failing.
    EXPECT_EQ(rig.bt().GetFoundDeviceAddress(5), "");
}

// The message text decides, not the reporting class or method, which are the same in all cases. A
// link that closes is a normal end, and the disconnect has its own callback.
TEST(BluetoothBridge, PluginErrorsAboutClosedLinksAreIgnoredAndOthersReported) {
    struct Case {
        const char* message;
        bool reported;
    };
    for (const Case& c : {Case{"java.io.IOException: bt socket closed, read return: -1", false},
                          Case{"read failed, socket might closed or timeout, read ret: -1", false},
                          Case{"java.io.IOException: Broken pipe", false},
                          Case{"Connection timed out", false},
                          Case{"Socket Closed", true},  // the test is case-sensitive
                          Case{"Service discovery failed", true}}) {
        SCOPED_TRACE(c.message);
        Rig rig;
        rig.OpenScreen();
        // The three arguments come back in the error event as script, method and code, in that
        // order, with the message unchanged as the code.
        rig.Report("onError", {"BluetoothConnection", "run", c.message});
        std::vector<engine::LogEvent> errors = rig.device.Events("error");
        ASSERT_EQ(errors.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(ShellDevice::Text(errors[0], "script"), "BluetoothConnection");
            EXPECT_EQ(ShellDevice::Text(errors[0], "method"), "run");
            EXPECT_EQ(ShellDevice::Text(errors[0], "code"), c.message);
        }
    }
}

TEST(BluetoothBridge, AClientIntroducesItselfWithAHelloOnceConnected) {
    const std::string host = "AA:00:00:00:00:0A";
    struct Case {
        const char* name;
        int savedColor;  // -1: nothing saved
    };
    for (const Case& c : {Case{"saved colour 14", 14}, Case{"nothing saved", -1}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Has to be saved before JoinedTo, because the hello that carries the colour is sent
        // during it.
        if (c.savedColor >= 0) Prefs::Save(PREF_ONLINE_GAME_PLAYER_COLOR_INDEX, c.savedColor);
        rig.JoinedTo(host, "Host phone");
        auto connect = rig.plugin().Last("startClient");
        ASSERT_TRUE(connect);
        EXPECT_EQ(connect->args.at(0).AsString(), host);
        EXPECT_EQ(rig.mp().communicationRole, Role::Client);
        EXPECT_EQ(rig.mp().state, State::MatchSetup);
        ASSERT_EQ(rig.mp().participants().size(), 1u);
        EXPECT_EQ(rig.mp().participants()[0].id, host);
        EXPECT_TRUE(rig.ui().isClientPanelActive());
        EXPECT_FALSE(rig.ui().isScanPanelActive());
        EXPECT_EQ(rig.Entries("ClientPanel"), (std::vector<std::string>{"You", "Host phone"}));

        auto sent = rig.plugin().Last("sendMessage");
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->args.at(0).AsStringArray(), std::vector<std::string>{host});
        MultiplayerMessage hello;
        // Parse returns an empty string on success and fills hello; anything else is the reason it
        // failed, which the assertion prints.
        ASSERT_EQ(MultiplayerMessage::Parse(sent->args.at(1).AsString(), true, hello), "");
        EXPECT_EQ(hello.type(), MultiplayerMessage::TYPE_HELLO_MESSAGE);
        // With nothing saved the test does not fix a colour in advance; it requires the hello to
        // carry whichever one the participant was given.
        const std::string color = std::to_string(rig.mp().myParticipant()->colorIndex);
        if (c.savedColor >= 0) {
            EXPECT_EQ(color, "14");
        }
        MessagePairs payload;
        // Names that begin with an underscore belong to the message's envelope, such as _i and _t
        // in the raw messages further down, so they are left out of the payload comparison.
        for (const auto& p : hello.pairs())
            if (p.first[0] != '_') payload.push_back(p);
        // Compared as an ordered list, so the order of the fields counts as well as their values.
        // The pi value is the address the client's own adapter gave, and ypi is the address it
        // connected to.
        EXPECT_EQ(payload, (MessagePairs{{"pi", "02:00:00:00:00:00"}, {"pn", "Tester"}, {"pci", color}, {"plmi", "0"}, {"ypi", host}}));
    }
}

TEST(BluetoothBridge, AClientLeavingDuringSetupIsDroppedByTheHostThenForgotten) {
    const std::string ann = "AA:00:00:00:00:01", ben = "AA:00:00:00:00:02";
    Rig rig;
    rig.Host();
    rig.Joins(ann, "Ann");
    rig.Joins(ben, "Ben");
    rig.Frames(1);
    ASSERT_EQ(rig.Entries("HostPanel"), (std::vector<std::string>{"Ann", "Ben"}));

    bool annStillThere = false;
    // The hook runs inside the plugin call. By the time Report returns Ann is gone from the match,
    // so this is the one moment at which the order of the two steps can be seen.
    rig.plugin().onCall = [&](const std::string& method) {
        if (method == "hostRemoveConnection") annStillThere = rig.mp().GetParticipant(ann) != nullptr;
    };
    rig.Report("onDeviceDisconnected", {ann});
    auto removed = rig.plugin().Last("hostRemoveConnection");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->args.at(0).AsString(), ann);
    EXPECT_TRUE(annStillThere);  // the plugin drops the link before the match forgets her
    // The match forgets her within the report, without a frame; the panel is the part that lags.
    EXPECT_EQ(rig.mp().GetParticipant(ann), nullptr);
    EXPECT_EQ(rig.mp().connectedParticipantsCount(), 1);
    EXPECT_EQ(rig.Entries("HostPanel"), (std::vector<std::string>{"Ann", "Ben"}));  // the list follows a frame later
    rig.Frames(1);
    EXPECT_EQ(rig.Entries("HostPanel"), std::vector<std::string>{"Ben"});

    // Someone the match never knew.
    rig.Report("onDeviceDisconnected", {"AA:00:00:00:00:99"});
    EXPECT_EQ(rig.ErrorCodes(), std::vector<std::string>{"participant-null"});
    EXPECT_EQ(rig.mp().connectedParticipantsCount(), 1);
}

TEST(BluetoothBridge, AConnectedDeviceJoinsTheHostsMatchOnlyWithItsHello) {
    const std::string ann = "AA:00:00:00:00:01", ben = "AA:00:00:00:00:02", cy = "AA:00:00:00:00:03";
    Rig rig;
    rig.Host();
    // Three connections, but no participants yet: each address then takes a different path, with
    // Ann saying hello, Ben leaving first and Cy staying silent.
    for (const std::string& a : {ann, ben, cy}) rig.Report("onDeviceConnected", {a, "Someone"});
    // Nothing but its hello counts: junk and a malformed hello change nothing, report
    // nothing and do not make the host leave.
    rig.Report("onMessageReceived", {ann, std::string("<m><_i>1</_i><_t>34</_t><sdi>3</sdi></m>")});
    rig.Report("onMessageReceived", {ann, std::string("<m><_i>0</_i><_t>1</_t><pi>x</pi><pn>Ann</pn><pci>red</pci><plmi>0</plmi><ypi>y</ypi></m>")});
    rig.Frames(2);
    EXPECT_EQ(rig.mp().connectedParticipantsCount(), 0);
    EXPECT_TRUE(rig.Entries("HostPanel").empty());
    EXPECT_TRUE(rig.ErrorCodes().empty());
    EXPECT_EQ(rig.mp().state, State::MatchSetup);

    rig.Report("onMessageReceived", {ann, ClientHello(ann, "Ann", rig.bt().myAddress())});
    rig.Frames(2);
    EXPECT_TRUE(rig.mp().GetParticipant(ann));
    EXPECT_EQ(rig.Entries("HostPanel"), std::vector<std::string>{"Someone"});

    // One that leaves before its hello was never in the match: nothing to report.
    rig.Report("onDeviceDisconnected", {ben});
    // The link is dropped without an error because the host knew Ben as connected. An address that
    // never connected gives participant-null instead, as the test above shows.
    EXPECT_EQ(rig.plugin().Last("hostRemoveConnection")->args.at(0).AsString(), ben);
    // One still silent when the match starts is let go.
    rig.device.Run({"tap StartGameButton", "frames 1"});
    // Starting the match closes the door on connections without a hello, so Cy's link is removed
    // and Ann remains the one connected participant.
    EXPECT_EQ(rig.plugin().Last("hostRemoveConnection")->args.at(0).AsString(), cy);
    EXPECT_EQ(rig.mp().connectedParticipantsCount(), 1);
    EXPECT_TRUE(rig.ErrorCodes().empty());
}

// The same callback that makes a host drop one link makes a client give up altogether: it cancels
// its own connection, closes the panel, empties the participants and returns to StandBy, with no
// error logged.
TEST(BluetoothBridge, TheHostDisappearingDuringSetupResetsTheClient) {
    const std::string host = "AA:00:00:00:00:0A";
    Rig rig;
    rig.JoinedTo(host, "Host phone");
    ASSERT_TRUE(rig.ui().isClientPanelActive());
    rig.Report("onDeviceDisconnected", {host});
    rig.Frames(1);
    EXPECT_FALSE(rig.plugin().Last("hostRemoveConnection"));
    EXPECT_TRUE(rig.plugin().Last("cancelClient"));
    EXPECT_FALSE(rig.ui().isClientPanelActive());
    EXPECT_EQ(rig.mp().state, State::StandBy);
    EXPECT_TRUE(rig.mp().participants().empty());
    EXPECT_TRUE(rig.ErrorCodes().empty());
}

TEST(BluetoothBridge, MessagesPassUnchangedBothWays) {
    Rig rig;
    rig.OpenScreen();
    // No match has been set up here, so the bridge passes on addresses and text without needing
    // participants. A single address reaches the plugin as an array of one, through the same
    // method as a list.
    rig.bt().SendMessage("AA:00:00:00:00:01", "<m>one</m>");
    auto one = rig.plugin().Last("sendMessage");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->args.at(0).AsStringArray(), std::vector<std::string>{"AA:00:00:00:00:01"});
    EXPECT_EQ(one->args.at(1).AsString(), "<m>one</m>");
    // The addresses are deliberately out of order, so the comparison also shows that the list
    // keeps the caller's order.
    rig.bt().SendMessage(std::vector<std::string>{"AA:00:00:00:00:02", "AA:00:00:00:00:01"}, "<m>list</m>");
    EXPECT_EQ(rig.plugin().Last("sendMessage")->args.at(0).AsStringArray(), (std::vector<std::string>{"AA:00:00:00:00:02", "AA:00:00:00:00:01"}));
    rig.bt().SendMessageToAll("<m>all</m>");
    EXPECT_EQ(rig.plugin().Last("sendMessageToAll")->args.at(0).AsString(), "<m>all</m>");
    rig.bt().StopAcceptingNewConnetionsOnHost();
    EXPECT_TRUE(rig.plugin().Last("stopAcceptingNewConnectionsOnHost"));
}

// An exception thrown by the plugin becomes an error code, "exception-" followed by the Java text,
// and the bridge clears it, so it is no longer pending and the next call reaches the plugin as
// usual.
TEST(BluetoothBridge, APluginExceptionIsReportedAndCallsGoOn) {
    Rig rig;
    rig.OpenScreen();
    rig.plugin().throwOn = "startHost";
    rig.bt().StartHost();
    EXPECT_EQ(rig.ErrorCodes(), std::vector<std::string>{"exception-java.lang.IllegalStateException: startHost failed"});
    EXPECT_FALSE(platform::JavaBridge::ExceptionCheck());
    rig.bt().CancelHost();
    EXPECT_TRUE(rig.plugin().Last("cancelHost"));
    // An unknown callback is the proxy's Java error, not the bridge's.
    rig.plugin().Report("onSomethingNew", {});
    EXPECT_TRUE(platform::JavaBridge::ExceptionCheck());
    // This exception came from the proxy and no bridge call clears it, so the test does, leaving
    // nothing pending behind it.
    platform::JavaBridge::ExceptionClear();
}

TEST(BluetoothBridge, ClearAllForgetsTheRequestsAndReleasesThePlugin) {
    Rig rig;
    rig.OpenScreen();
    // The fake plugin sends no answer to these, so all three waiting flags stay set until ClearAll
    // drops them.
    rig.bt().RequestEnable();
    rig.bt().RequestDiscoverable();
    rig.bt().DiscoverDevices();
    ASSERT_TRUE(rig.bt().waitingForBTEnable() && rig.bt().waitingForBTDiscoverable() && rig.bt().waitingForDiscovery());
    rig.bt().ClearAll();
    EXPECT_FALSE(rig.bt().waitingForBTEnable() || rig.bt().waitingForBTDiscoverable() || rig.bt().waitingForDiscovery());
    EXPECT_FALSE(rig.bt().isInitialized());
    // The plugin hears clear before the bridge releases it; afterwards there would be no reference
    // left to call it through.
    EXPECT_EQ(rig.plugin().Names().back(), "clear");
    EXPECT_EQ(rig.plugins.made.front().use_count(), 1);  // only the class's list still holds it
    // With the plugin released there is nothing to stop and nobody to tell.
    const std::size_t calls = rig.plugin().calls.size();
    rig.bt().CancelClient();
    rig.bt().SendMessageToAll("<m/>");
    rig.bt().ClearAll();
    // An equal count means that none of the three calls reached the old plugin, and a second
    // ClearAll does not send clear twice.
    EXPECT_EQ(rig.plugin().calls.size(), calls);
    EXPECT_TRUE(rig.ErrorCodes().empty());
}

// Two devices over the simulated radio, the real plugin behind both bridges: the host's
// and the client's ids start as the hidden-address placeholder and the hello exchange
// corrects both to what the peer sees.
TEST(BluetoothBridge, TwoDevicesMeetOverTheRadioAndLearnTheirAddresses) {
    const std::string hostAddress = "5A:00:00:00:00:01", clientAddress = "5A:00:00:00:00:02";
    ShellDevice host;
    ShellDevice client;
    platform::SimulatedRadio radio(7);
    radio.AddDevice(*host.world, hostAddress, "Host phone");
    radio.AddDevice(*client.world, clientAddress, "Client phone");
    // Paired in advance, so the client finds the host in its paired list and can click row 0
    // without a search.
    radio.Pair(hostAddress, clientAddress);
    radio.Install();
    // One step of shared time: the radio moves on by a sixtieth of a second, then each device runs
    // a frame, host first. Messages need these steps to travel, so running frames on the devices
    // alone would not advance the radio.
    auto frame = [&] {
        radio.Advance(1.0 / 60);
        host.Run({"frames 1"});
        client.Run({"frames 1"});
    };
    host.Run({"call BluetoothUI.Show", "call BluetoothUI.StartHost"});
    client.Run({"call BluetoothUI.Show", "call BluetoothUI.ShowDiscoveryPanel", "frames 2"});
    {
        // Instance() answers for the world in scope, so the client's world is entered before its
        // paired list is read.
        engine::World::Scope s(*client.world);
        ASSERT_EQ(Bluetooth::Instance().pairedDevices().size(), 1u);
    }
    client.Run({"call BluetoothUI.OnPairedDeviceClick 0"});
    auto idsChecked = [&] {
        engine::World::Scope h(*host.world);
        // Read before the client's scope opens, because the inner scope redirects Instance() to
        // the client's world. The two results could not be fetched in one expression under a
        // single scope.
        bool hostDone = Multiplayer::Instance()->myIdChecked;
        engine::World::Scope c(*client.world);
        return hostDone && Multiplayer::Instance()->myIdChecked;
    };
    // Stops as soon as both ids are checked, and after 600 frames at the latest, which is 10
    // seconds of radio time; the assertion below then tells the two endings apart.
    for (int i = 0; i < 600 && !idsChecked(); ++i) frame();
    ASSERT_TRUE(idsChecked());
    {
        engine::World::Scope s(*host.world);
        Multiplayer& mp = *Multiplayer::Instance();
        EXPECT_EQ(mp.myParticipant()->id, hostAddress);
        ASSERT_EQ(mp.participants().size(), 1u);
        EXPECT_EQ(mp.participants()[0].id, clientAddress);
        EXPECT_EQ(mp.participants()[0].name, "Client phone");
    }
    {
        engine::World::Scope s(*client.world);
        Multiplayer& mp = *Multiplayer::Instance();
        EXPECT_EQ(mp.myParticipant()->id, clientAddress);
        ASSERT_EQ(mp.participants().size(), 1u);
        EXPECT_EQ(mp.participants()[0].id, hostAddress);
        EXPECT_TRUE(BluetoothUI::Instance()->isClientPanelActive());
    }
    EXPECT_TRUE(host.Events("error").empty());
    EXPECT_TRUE(client.Events("error").empty());
    EXPECT_GT(radio.delivered(), 0u);
}

}  // namespace
}  // namespace quenlit::test
