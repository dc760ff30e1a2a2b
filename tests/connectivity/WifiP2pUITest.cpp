/*
 * Checks the Wi-Fi Direct screen first by itself and then with its bridge running over a plugin
 * that just records the calls made to it. The first fixture opens the panel directly, and many of
 * its tests turn on timing: list changes, titles and several dialogs land a frame after they are
 * asked for, while hiding a panel often takes effect at once. The second fixture enters through
 * the main menu and lets a test play the plugin's callbacks, so a tap can be followed to the
 * recorded call and back to the screen. The last two tests enter and leave by the menu.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connectivity/DeviceLists.h"
#include "connectivity/WifiP2p.h"
#include "connectivity/WifiP2pUI.h"
#include "core/GameController.h"
#include "engine/Widgets.h"
#include "multiplayer/Multiplayer.h"
#include "platform/AndroidCodes.h"
#include "platform/JavaBridge.h"
#include "platform/JavaObject.h"
#include "support/ClientHello.h"
#include "support/ShellDevice.h"
#include "ui/UIController.h"

namespace quenlit::test {
namespace {

using engine::GameObject;
using L = DeviceLists;

// The Wi-Fi Direct screen of one device, opened without its bridge, so that the screen's
// own behaviour is seen apart from any plugin.
class WifiScreen : public ::testing::Test {
protected:
    void SetUp() override {
        d.Run({"frames 1"});
        ui = WifiP2pUI::Instance();
        ASSERT_NE(ui, nullptr);
        // The menu would set the technology and also initialize the bridge. Setting it here and
        // opening the panel directly leaves the bridge out.
        Multiplayer::Instance()->technology = Multiplayer::Technology::Wifi;
        UIController::Instance()->ShowPanel(ui->panel);
        d.Run({"frames 1"});
    }

    GameObject* At(const std::string& path) const { return d.At("WifiP2pUI/" + path); }
    // The panels hold their content in a first child, and the buttons below are picked by
    // position. Reordering children in the scene therefore breaks these lookups even if nothing
    // changes on screen.
    GameObject* HostColumn() const { return At("HostPanel")->GetChild(0); }
    GameObject* ScanColumn() const { return At("ScanPanel")->GetChild(0); }
    GameObject* Found() const { return ScanColumn()->Find("FoundDevices"); }
    GameObject* HostList() const { return HostColumn()->Find("ConnectedDevices"); }
    GameObject* ClientList() const { return At("ClientPanel")->GetChild(0)->Find("ConnectedDevices"); }
    GameObject* StartGameButton() const { return HostColumn()->Find("Buttons")->GetChild(1); }
    engine::Button* ScanButton() const { return ScanColumn()->Find("Buttons")->GetChild(1)->GetComponent<engine::Button>(); }
    std::string InfoText() const { return Title(At("InfoPanel")->GetChild(0)->GetChild(0)); }

    static std::string Title(GameObject* go) { return go->GetComponent<engine::Text>()->text; }
    // A found device is a button with its label as first child, while a connected device is itself
    // the text; the flag tells which of the two the list holds.
    static std::vector<std::string> Names(GameObject* list, bool buttons) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list->childCount(); ++i)
            out.push_back(Title(buttons ? list->GetChild(i)->GetChild(0) : list->GetChild(i)));
        return out;
    }
    std::vector<std::string> Texts(const char* ev) const {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : d.Events(ev)) out.push_back(ShellDevice::Text(e, "text"));
        return out;
    }
    // Enters the device in Multiplayer only. The screen's lists do not follow from this, so tests
    // that need an entry add it themselves.
    void Connect(const std::string& id, const std::string& name) { Multiplayer::Instance()->OnParticipantConnected(id, name); }
    void Forget(const std::string& id) {
        std::erase_if(Multiplayer::Instance()->participants(), [&](const MultiplayerParticipant& p) { return p.id == id; });
    }
    // Counts goodbyes by looking for type 2 in the raw text of each send event, so it sees what
    // was really sent.
    std::size_t Byes() const {
        std::size_t n = 0;
        for (const std::string& t : Texts("send"))
            if (t.find("<_t>2</_t>") != std::string::npos) ++n;
        return n;
    }

    ShellDevice d;
    WifiP2pUI* ui = nullptr;
};

TEST_F(WifiScreen, FoundPeersAppearAFrameLaterInOrderWithTheirIndicesAndCount) {
    ui->ShowDiscoveryPanel();
    EXPECT_TRUE(ui->isScanPanelActive());
    EXPECT_FALSE(At("StartPanel")->activeSelf()) << "the start state's buttons give way";
    ui->AddFoundDevice("Ann's phone");
    ui->AddFoundDevice("Bob's tablet");
    ui->SetDiscoveryTitle("Searching...");
    EXPECT_EQ(Found()->childCount(), 0u) << "a list change waits one frame";
    d.Run({"frames 1"});
    EXPECT_EQ(Names(Found(), true), (std::vector<std::string>{"Ann's phone", "Bob's tablet"}));
    // The list object carries the count in a text of its own, with the entries as its children, so
    // clearing the entries leaves the title in place.
    EXPECT_EQ(Title(Found()), L::FoundTitle(2));
    EXPECT_EQ(Title(ScanColumn()->Find("Title")), "Searching...");
    EXPECT_FALSE(Found()->GetChild(0)->GetChild(1)->activeSelf()) << "progress marks start hidden";

    // Clicked in reverse, so that the logged 1 and then 0 can only come from each entry's own
    // index and not from the order of the clicks.
    Found()->GetChild(1)->GetComponent<engine::Button>()->Click();
    Found()->GetChild(0)->GetComponent<engine::Button>()->Click();
    EXPECT_EQ(Texts("log"), (std::vector<std::string>{"OnFoundDeviceClick(index: 1)", "OnFoundDeviceClick(index: 0)"}));
}

TEST_F(WifiScreen, EveryScanStartsFromAnEmptyListAndAnAddAskedBeforeItLandsAfterIt) {
    ui->ShowDiscoveryPanel();
    ui->AddFoundDevice("Ann's phone");
    d.Run({"frames 1"});
    ui->AddFoundDevice("Ann's phone");  // found again by the second scan
    ui->Scan();
    // Scan clears the list at once, but the add asked for just before still waits for the next
    // frame and so survives: one entry, then none, then one again.
    EXPECT_EQ(Found()->childCount(), 0u);
    EXPECT_EQ(Title(Found()), L::FoundTitle(0));
    // The button stays locked and the spinner stays up until EnableScanButton ends the scan, which
    // keeps a second scan from being started by a tap in between.
    EXPECT_FALSE(ScanButton()->interactable);
    EXPECT_TRUE(ScanColumn()->Find("ScanSpinner")->activeSelf());
    d.Run({"frames 1"});
    EXPECT_EQ(Names(Found(), true), std::vector<std::string>{"Ann's phone"});
    EXPECT_EQ(Title(Found()), L::FoundTitle(1));
    EXPECT_EQ(Title(ScanColumn()->Find("Title")), WifiP2pUI::WIFI_DEVICES);
    // Numbering starts over with the scan: had the old entry still been counted, this click would
    // log index 1.
    Found()->GetChild(0)->GetComponent<engine::Button>()->Click();
    EXPECT_EQ(Texts("log"), std::vector<std::string>{"OnFoundDeviceClick(index: 0)"});

    ui->EnableScanButton();
    EXPECT_TRUE(ScanButton()->interactable);
    EXPECT_FALSE(ScanColumn()->Find("ScanSpinner")->activeSelf());
}

TEST_F(WifiScreen, TheHostDialogGoesFromCreatingTheGroupToWaitingForPlayers) {
    ui->StartHost();
    // The panel itself is up at once; its title and parts are looked at only after a frame has
    // passed.
    EXPECT_TRUE(ui->isHostPanelActive());
    d.Run({"frames 1"});
    EXPECT_EQ(Title(HostColumn()->Find("Title")), WifiP2pUI::CREATING_GROUP);
    EXPECT_TRUE(HostColumn()->Find("Spinner")->activeSelf());
    EXPECT_FALSE(HostList()->activeSelf());
    EXPECT_FALSE(StartGameButton()->activeSelf());
    ui->HostSetWaitingForPlayers();
    EXPECT_TRUE(HostColumn()->Find("Spinner")->activeSelf()) << "the dialog changes a frame later";
    d.Run({"frames 1"});
    EXPECT_EQ(Title(HostColumn()->Find("Title")), WifiP2pUI::WAITING_FOR_PLAYERS);
    EXPECT_FALSE(HostColumn()->Find("Spinner")->activeSelf());
    EXPECT_TRUE(HostList()->activeSelf());
    EXPECT_EQ(Title(HostList()), L::ConnectedTitle(0));
}

// A hello relabels an entry listed under the peer's address, in the list of the panel
// that shows when the step runs; counts stay.
struct RenameCase {
    const char* name;
    // Says which panels are left showing when the relabelling runs; both are open when it is asked
    // for.
    bool hostShowing, clientShowing;
    std::vector<std::string> hostAfter, clientAfter;
};

class WifiRename : public WifiScreen, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(WifiRename, TheShowingListRelabelsItsFirstEntryWithThatAddress) {
    const RenameCase& c = GetParam();
    ui->StartHost();
    ui->HostSetWaitingForPlayers();
    ui->ShowClientPanel();
    Connect("02:aa", "02:aa");
    // Two entries under the same address show that only the first is relabelled, and "You" in the
    // other list shows that the match goes by address and not by position.
    for (const char* n : {"02:aa", "02:aa"}) ui->HostAddConnectedDevice(n);
    for (const char* n : {"You", "02:aa"}) ui->ClientAddConnectedDevice(n);
    d.Run({"frames 1"});
    // Taken after the entries have landed, so the comparison below shows that relabelling leaves
    // the count alone.
    std::string hostTitle = Title(HostList()), clientTitle = Title(ClientList());

    ui->RenameParticipant("02:aa", "<b>Ann</b>");
    // The panel that shows when the relabelling runs decides, not the one when it was asked.
    if (!c.hostShowing) ui->HideHostPanel();
    if (!c.clientShowing) ui->HideClientPanel();
    d.Run({"frames 1"});
    // With both panels showing, the host list comes first: its entries 02:aa, 02:aa become
    // <b>Ann</b>, 02:aa, and the client list still reads You, 02:aa.
    EXPECT_EQ(Names(HostList(), false), c.hostAfter);
    EXPECT_EQ(Names(ClientList(), false), c.clientAfter);
    EXPECT_EQ(Title(HostList()), hostTitle);
    EXPECT_EQ(Title(ClientList()), clientTitle);
}

// With the host panel hidden the name goes to the second client entry; with both hidden the change
// reaches neither list. The row names become part of the test names, where gtest takes only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Panels, WifiRename,
    ::testing::Values(RenameCase{"HostPanel", true, true, {"<b>Ann</b>", "02:aa"}, {"You", "02:aa"}},
                      RenameCase{"ClientPanel", false, true, {"02:aa", "02:aa"}, {"You", "<b>Ann</b>"}},
                      RenameCase{"Neither", false, false, {"02:aa", "02:aa"}, {"You", "02:aa"}}),
    [](const ::testing::TestParamInfo<RenameCase>& test) { return std::string(test.param.name); });

TEST_F(WifiScreen, APeersNameOrAddressIsShownAsPlainTextOnOneLineAndLongOnesAreCut) {
    const std::string markup = "<b>Eve</b><size=200>\nX";
    const std::string longName(60, 'w');
    ui->StartHost();
    ui->HostAddConnectedDevice(markup);
    ui->HostAddConnectedDevice(longName);
    ui->ShowDiscoveryPanel();
    ui->AddFoundDevice(markup);
    d.Run({"frames 1"});
    for (GameObject* entry : {HostList()->GetChild(0), Found()->GetChild(0)->GetChild(0)}) {
        auto* text = entry->GetComponent<engine::Text>();
        // With rich text off the tags show as plain characters instead of styling the entry, so
        // they need not be removed. Only the line break is changed, into a space.
        EXPECT_FALSE(text->richText);
        EXPECT_EQ(text->text, "<b>Eve</b><size=200> X");
    }
    // Of the 60 letters only MAX_SHOWN_NAME are shown, followed by the ellipsis.
    EXPECT_EQ(Title(HostList()->GetChild(1)), std::string(L::MAX_SHOWN_NAME, 'w') + "\u2026");
    // Found again by the full name it was given, for relabelling and removal.
    ui->RenameParticipant(longName, "Ann");
    d.Run({"frames 1"});
    EXPECT_EQ(Title(HostList()->GetChild(1)), "Ann");
}

TEST_F(WifiScreen, HidingTheInfoPanelWinsOverAShowAskedForEarlierInTheSameFrame) {
    ui->ShowInfoPanel("Wi-Fi is enabling...");
    EXPECT_FALSE(ui->isInfoPanelActive()) << "shown a frame later";
    d.Run({"frames 1"});
    EXPECT_TRUE(ui->isInfoPanelActive());
    EXPECT_EQ(InfoText(), "Wi-Fi is enabling...");

    ui->HideInfoPanel();
    EXPECT_FALSE(ui->isInfoPanelActive()) << "hidden at once";
    // The show is still waiting for the next frame when the hide comes, so hiding has to call it
    // off too. Otherwise the panel would come up a frame later with nothing left to close it.
    ui->ShowInfoPanel("Wi-Fi is enabling...");
    ui->HideInfoPanel();
    d.Run({"frames 1"});
    EXPECT_FALSE(ui->isInfoPanelActive());
}

TEST_F(WifiScreen, TheProblemPanelShowsAndHidesAFrameLater) {
    ui->ShowProblemPanel();
    EXPECT_FALSE(ui->isProblemPanelActive());
    d.Run({"frames 1"});
    EXPECT_TRUE(ui->isProblemPanelActive());
    d.Run({"tap NotNowButton"});
    // The tap only asks for the panel to go; like showing it, that takes effect in the next frame.
    EXPECT_TRUE(ui->isProblemPanelActive());
    d.Run({"frames 1"});
    EXPECT_FALSE(ui->isProblemPanelActive());
}

// A Wi-Fi restart first stops what is under way on the screen.
struct RestartCase {
    const char* name;
    const char* enter;  // harness line
    // How many goodbyes the restart must send: one from a state that belongs to a match, none from
    // a scan or the start.
    std::size_t byes;
};

class WifiRestart : public WifiScreen, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(WifiRestart, ARestartStopsWhatIsUnderWayAndSaysWifiIsDisabling) {
    const RestartCase& c = GetParam();
    d.Run({c.enter});
    // Somebody is connected in every row, so a count of zero comes from the state of the screen
    // and not from having nobody to tell.
    Connect("02:aa", "Ann");
    ui->ShowProblemPanel();
    // The problem panel comes up a frame after it is asked for, and its button can be tapped only
    // then.
    d.Run({"frames 1"});
    d.Run({"tap RestartWifiButton"});
    // The tap closes the panels and sends the goodbye at once. The notice about Wi-Fi and the
    // start panel are looked at after the next frame.
    EXPECT_FALSE(ui->isHostPanelActive());
    EXPECT_FALSE(ui->isClientPanelActive());
    EXPECT_FALSE(ui->isScanPanelActive());
    EXPECT_EQ(Byes(), c.byes);
    d.Run({"frames 1"});
    EXPECT_TRUE(ui->isInfoPanelActive());
    EXPECT_EQ(InfoText(), WifiP2pUI::WIFI_DISABLING);
    EXPECT_FALSE(ui->isProblemPanelActive());
    EXPECT_TRUE(At("StartPanel")->activeSelf());
}

// The start row needs no way in, so its line just runs a frame; the line is passed to the harness
// unchecked and must not be null.
INSTANTIATE_TEST_SUITE_P(States, WifiRestart,
                         ::testing::Values(RestartCase{"Hosting", "call WifiP2pUI.StartHost", 1},
                                           RestartCase{"Joined", "call WifiP2pUI.ShowClientPanel", 1},
                                           RestartCase{"Scanning", "call WifiP2pUI.ShowDiscoveryPanel", 0},
                                           RestartCase{"Start", "frames 1", 0}),
                         [](const ::testing::TestParamInfo<RestartCase>& test) { return std::string(test.param.name); });

TEST_F(WifiScreen, CancellingTheHostSaysByeOnlyToJoinedDevicesAndEmptiesTheListAFrameLater) {
    ui->StartHost();
    ui->CancelHost();
    EXPECT_EQ(Byes(), 0u) << "nobody to tell";
    ui->StartHost();
    ui->HostSetWaitingForPlayers();
    // The goodbye goes by the participants in Multiplayer, not by the entries in the list, so the
    // device is entered in both.
    Connect("02:aa", "02:aa");
    ui->HostAddConnectedDevice("02:aa");
    d.Run({"frames 1"});
    ui->CancelHost();
    EXPECT_FALSE(ui->isHostPanelActive());
    EXPECT_EQ(Byes(), 1u);
    // The panel is already closed here, but the entry is still in the hidden list; it goes with
    // the next frame, and the count returns to zero with it.
    EXPECT_EQ(HostList()->childCount(), 1u);
    d.Run({"frames 1"});
    EXPECT_EQ(HostList()->childCount(), 0u);
    EXPECT_EQ(Title(HostList()), L::ConnectedTitle(0));
    EXPECT_FALSE(StartGameButton()->activeSelf());
}

TEST_F(WifiScreen, AFailedConnectionWithoutATappedEntryShowsNothing) {
    // The toast belongs to the entry that was tapped and is waiting for its connection. Without
    // one, a late failure from the plugin has nothing to report on.
    ui->OnDeviceConnectFailed();
    EXPECT_TRUE(d.Events("toast").empty());
}

// Stands in for the Wi-Fi Direct plugin: records the names of the calls the bridge makes.
class RecordingWifiPlugin : public platform::JavaObject {
public:
    // The list is held by reference and belongs to the fixture, so it must outlive each plugin
    // made during a test.
    explicit RecordingWifiPlugin(std::vector<std::string>& calls) : mCalls(calls) {}
    std::string className() const override { return WifiP2p::PLUGIN_CLASS; }
    platform::JavaValue Call(const std::string& method, const std::vector<platform::JavaValue>& args) override {
        std::string call = method;
        // A connect is recorded together with its address, as in "connect 02:00:00:00:00:0b", so a
        // test can tell which peer was chosen; other calls leave just their name.
        if (method == "connect" && !args.empty()) call.append(1, ' ').append(args[0].AsString());
        mCalls.push_back(std::move(call));
        return {};
    }

private:
    std::vector<std::string>& mCalls;
};

// The screen with its bridge over a recording plugin; the test plays the plugin's
// callbacks on the bridge.
class WifiScreenWithBridge : public ::testing::Test {
protected:
    void SetUp() override {
        platform::JavaBridge::JavaClass c;
        // The factory captures the fixture, so it must not stay registered after the test;
        // TearDown takes it out. Each plugin it makes writes to the same list.
        c.construct = [this](const std::vector<platform::JavaValue>&) -> platform::JavaValue::ObjectRef {
            return std::make_shared<RecordingWifiPlugin>(calls);
        };
        // Registering has to come before the menu call below, which creates the plugin. The class
        // that was there before is kept for TearDown.
        mPrevious = platform::JavaBridge::Register(WifiP2p::PLUGIN_CLASS, std::move(c));
        d.Run({"frames 1", "call MainMenuUI.WifiGame", "frames 1"});
        ui = WifiP2pUI::Instance();
        ASSERT_TRUE(WifiP2p::Instance().isInitialized());
    }
    void TearDown() override {
        // Puts back the class found in SetUp, or removes the entry if there was none, so later
        // tests do not get this fixture's factory.
        if (mPrevious)
            platform::JavaBridge::Register(WifiP2p::PLUGIN_CLASS, *mPrevious);
        else
            platform::JavaBridge::Unregister(WifiP2p::PLUGIN_CLASS);
    }
    // Compares whole entries, so "cancelConnect" is never taken for a connect, and a connect has
    // to be asked for with its address.
    bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    GameObject* Found() const { return d.At("WifiP2pUI/ScanPanel")->GetChild(0)->Find("FoundDevices"); }
    std::vector<std::string> Toasts() const {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : d.Events("toast")) out.push_back(ShellDevice::Text(e, "text"));
        return out;
    }
    // A scan that found two peers, listed.
    void FindTwoPeers() {
        WifiP2p& wifi = WifiP2p::Instance();
        // Wi-Fi is reported on before the tap, so that the scan is not held up by the enabling
        // notice.
        wifi.OnInitialized(platform::WifiManager::WIFI_STATE_ENABLED, true);
        d.Run({"tap JoinButton"});
        wifi.OnDiscoveryChanged(platform::WifiP2pManager::WIFI_P2P_DISCOVERY_STARTED);
        wifi.OnDeviceFound("02:00:00:00:00:0a", "Ann");
        wifi.OnDeviceFound("02:00:00:00:00:0b", "Bob");
        d.Run({"frames 1"});
        ASSERT_EQ(Found()->childCount(), 2u);
    }

    // Declared before the device and so destroyed after it: calls made while the device shuts down
    // still have a list to go to.
    std::vector<std::string> calls;
    ShellDevice d;
    WifiP2pUI* ui = nullptr;

private:
    // Empty if no class stood under that name before the test.
    std::optional<platform::JavaBridge::JavaClass> mPrevious;
};

TEST_F(WifiScreenWithBridge, WithWifiOffTheScreenShowsAtOnceWithTheEnablingNoticeUntilWifiIsOn) {
    // The plugin has reported nothing yet, so the screen does not wait for the Wi-Fi state before
    // it opens.
    EXPECT_TRUE(d.IsOpen("WifiP2pUI"));
    WifiP2p::Instance().OnInitialized(platform::WifiManager::WIFI_STATE_DISABLED);
    d.Run({"frames 1"});
    EXPECT_TRUE(Called("enableWifi"));
    EXPECT_TRUE(ui->isInfoPanelActive());
    EXPECT_EQ(d.At("WifiP2pUI/InfoPanel")->GetChild(0)->GetChild(0)->GetComponent<engine::Text>()->text, "Wi-Fi is enabling...");
    WifiP2p::Instance().OnWifiStateChanged(platform::WifiManager::WIFI_STATE_ENABLED, platform::WifiManager::WIFI_STATE_ENABLING);
    d.Run({"frames 1"});
    EXPECT_FALSE(ui->isInfoPanelActive());
    EXPECT_TRUE(d.IsOpen("WifiP2pUI/StartPanel"));
}

TEST_F(WifiScreenWithBridge, BackWhileAConnectionIsPendingStopsTheScanAndCancelsTheConnect) {
    FindTwoPeers();
    // Index 1 is Bob, the second peer found, which is why the recorded connect carries the address
    // ending in 0b.
    d.Run({"call WifiP2pUI.OnFoundDeviceClick 1"});
    EXPECT_TRUE(Called("connect 02:00:00:00:00:0b"));
    GameObject* mark = Found()->GetChild(1)->GetChild(1);
    EXPECT_TRUE(mark->activeSelf());
    EXPECT_FALSE(Called("cancelConnect"));
    // No frame is run afterwards: closing the scan, hiding the mark and both plugin calls happen
    // within the key press.
    d.Run({"key back"});
    EXPECT_FALSE(ui->isScanPanelActive());
    EXPECT_FALSE(mark->activeSelf());
    EXPECT_TRUE(Called("stopDiscovery"));
    EXPECT_TRUE(Called("cancelConnect"));
    // With nothing pending, leaving the scan cancels no connection.
    calls.clear();
    // The same way out, this time without choosing a peer: the scan is stopped as before, but
    // there is no attempt to cancel.
    d.Run({"tap JoinButton", "key back"});
    EXPECT_TRUE(Called("stopDiscovery"));
    EXPECT_FALSE(Called("cancelConnect"));
}

TEST_F(WifiScreenWithBridge, AFailedConnectHidesTheMarkAndSaysSoOnceAndTheScanStaysUp) {
    FindTwoPeers();
    d.Run({"call WifiP2pUI.OnFoundDeviceClick 0"});
    ui->OnDeviceConnectFailed();
    EXPECT_FALSE(Found()->GetChild(0)->GetChild(1)->activeSelf());
    EXPECT_EQ(Toasts(), std::vector<std::string>{"Can't connect to the device"});
    EXPECT_TRUE(ui->isScanPanelActive());
    ui->OnDeviceConnectFailed();  // the mark was forgotten: nothing more to report
    EXPECT_EQ(Toasts().size(), 1u);
    // The failure has already ended the attempt, so leaving the scan now must not cancel it a
    // second time.
    d.Run({"key back"});
    EXPECT_FALSE(Called("cancelConnect"));
}

TEST_F(WifiScreenWithBridge, TheHostListsAClientUnderItsAddressUntilItsNameArrivesAndStartsTheMatch) {
    WifiP2p& wifi = WifiP2p::Instance();
    wifi.OnInitialized(platform::WifiManager::WIFI_STATE_ENABLED, true);
    // The host's own address has to be known before a hello arrives, since the hello names the
    // host it is meant for.
    wifi.OnThisDeviceChanged(0, "Hal", "02:00:00:00:00:01", false);
    d.Run({"tap HostButton"});
    EXPECT_TRUE(Called("createGroup"));
    wifi.OnGroupFormed(true, "02:00:00:00:00:01");
    wifi.OnPeerConnected("02:00:00:00:00:0c");
    d.Run({"frames 1"});
    GameObject* column = d.At("WifiP2pUI/HostPanel")->GetChild(0);
    GameObject* list = column->Find("ConnectedDevices");
    EXPECT_EQ(column->Find("Title")->GetComponent<engine::Text>()->text, WifiP2pUI::WAITING_FOR_PLAYERS);
    EXPECT_EQ(list->childCount(), 0u);  // connected, but not in the match before its hello
    wifi.OnMessageReceived("02:00:00:00:00:0c", ClientHello("02:00:00:00:00:0c", "Cy", "02:00:00:00:00:01"));
    d.Run({"frames 1"});
    ASSERT_EQ(list->childCount(), 1u);
    // The entry is first listed under the address, although the hello already carried the name.
    // Relabelling is a later step of its own, so "Cy" shows only after further frames.
    EXPECT_EQ(list->GetChild(0)->GetComponent<engine::Text>()->text, "02:00:00:00:00:0c");
    d.Run({"frames 2"});
    EXPECT_EQ(list->GetChild(0)->GetComponent<engine::Text>()->text, "Cy");
    EXPECT_EQ(list->GetComponent<engine::Text>()->text, L::ConnectedTitle(1));

    d.Run({"tap StartGameButton", "frames 1"});
    EXPECT_FALSE(ui->isHostPanelActive());
    // Once the match starts the host takes no more peers, so the plugin is told to stop accepting
    // them before the setup is shown to those who joined.
    EXPECT_TRUE(Called("stopAcceptingNewConnectionsOnHost"));
    EXPECT_TRUE(d.IsOpen("GameSetupUI"));
}

TEST(WifiMenu, ChoosingWifiDirectOpensTheScreenForANetworkedGame) {
    ShellDevice d;
    d.Run({"frames 1"});
    EXPECT_EQ(d.At("MainMenuUI/MenuPanel/Buttons/WifiButton/Text")->GetComponent<engine::Text>()->text, "Play over Wi-Fi Direct");
    d.Run({"tap WifiButton", "frames 1"});
    EXPECT_TRUE(d.IsOpen("WifiP2pUI"));
    EXPECT_TRUE(d.IsOpen("WifiP2pUI/StartPanel"));
    // The choice in the menu sets both the kind of game and the technology, on which the later
    // screens and the sending of messages depend.
    EXPECT_EQ(GameController::Instance()->gameType, GameController::GameType::Multiplayer);
    EXPECT_EQ(Multiplayer::Instance()->technology, Multiplayer::Technology::Wifi);
}

TEST(WifiMenu, CancellingWhileWifiIsEnablingGoesBackToTheMenuAndLetsGoOfThePlugin) {
    ShellDevice d;
    d.Run({"frames 1", "call MainMenuUI.WifiGame", "call WifiP2pUI.ShowInfoPanel Wi-Fi is enabling...", "frames 1"});
    ASSERT_TRUE(d.IsOpen("WifiP2pUI/InfoPanel"));
    d.Run({"tap InfoPanel/Dialog/CancelButton", "frames 1"});
    EXPECT_TRUE(d.IsOpen("MainMenuUI"));
    EXPECT_FALSE(d.IsOpen("WifiP2pUI"));
    // Cancelling releases the plugin along with the screen, so the next visit has to initialize
    // the bridge afresh and opens on the start panel.
    EXPECT_FALSE(WifiP2p::Instance().isInitialized());
    // The next visit starts clean.
    d.Run({"call MainMenuUI.WifiGame", "frames 1"});
    EXPECT_TRUE(d.IsOpen("WifiP2pUI/StartPanel"));
}

}  // namespace
}  // namespace quenlit::test
