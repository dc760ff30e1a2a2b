/*
 * Checks the Bluetooth screens, first as one screen fed by hand, then as two devices that meet on
 * a simulated radio. The first fixture calls the screen's methods directly and reads back its
 * panels, lists, titles and logged events. The second taps buttons or calls methods by name, then
 * advances radio and devices together so that answers arrive as they would in play. Entries added
 * to a list show up a frame after the call, so the tests run a frame between asking and checking.
 * Two plain tests at the end cover the back key under a waiting match and the game type chosen
 * from the menu.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connectivity/Bluetooth.h"
#include "connectivity/BluetoothUI.h"
#include "core/EventHandler.h"
#include "core/GameController.h"
#include "engine/LayoutElement.h"
#include "engine/Widgets.h"
#include "multiplayer/Multiplayer.h"
#include "platform/AndroidCodes.h"
#include "platform/bluetooth/SimulatedRadio.h"
#include "support/ShellDevice.h"
#include "ui/UIController.h"

namespace quenlit::test {
namespace {

using engine::GameObject;

// The Bluetooth screen of one device, opened as the navigation opens it, so the screen's
// own behaviour is seen apart from any radio.
class BluetoothScreen : public ::testing::Test {
protected:
    // One frame runs before the instance is looked up and one after the panel is shown, so a test
    // body starts with the screen open and settled. The technology is set by hand because no menu
    // button is tapped here to choose it. A null instance fails the assertion, and the test body
    // is then not run.
    void SetUp() override {
        d.Run({"frames 1"});
        ui = BluetoothUI::Instance();
        ASSERT_NE(ui, nullptr);
        Multiplayer::Instance()->technology = Multiplayer::Technology::Bluetooth;
        UIController::Instance()->ShowPanel(ui->panel);
        d.Run({"frames 1"});
    }

    // Paths are relative to the screen's root, so callers leave out the BluetoothUI part.
    GameObject* At(const std::string& path) const { return d.At("BluetoothUI/" + path); }
    // Child 0 of a panel is its column, which holds title, lists and buttons. It is reached by
    // position, so another object placed before the column would break these lookups.
    GameObject* Paired() const { return At("ScanPanel")->GetChild(0)->Find("PairedDevices"); }
    GameObject* Found() const { return At("ScanPanel")->GetChild(0)->Find("FoundDevices"); }
    // The host's list sits deeper than the others: column, scroll view, viewport, content, then
    // the list. The two GetChild(0) steps are the viewport and the content.
    GameObject* HostList() const { return At("HostPanel")->GetChild(0)->Find("ScrollView")->GetChild(0)->GetChild(0)->Find("ConnectedDevices"); }
    GameObject* ClientList() const { return At("ClientPanel")->GetChild(0)->Find("ConnectedDevices"); }
    // Taken by position: the start button is the second one in the host panel's button row.
    GameObject* StartGameButton() const { return At("HostPanel")->GetChild(0)->Find("Buttons")->GetChild(1); }

    // The title is a text on the list object itself, not a child of it, so childCount() of a list
    // is exactly its number of entries.
    static std::string Title(GameObject* list) { return list->GetComponent<engine::Text>()->text; }
    // Pass true for the paired and found lists, whose entries are buttons with the name in child 0
    // and the progress mark in child 1. Pass false for connected lists, where the entry itself
    // carries the text.
    static std::vector<std::string> Names(GameObject* list, bool buttons) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list->childCount(); ++i) {
            GameObject* entry = buttons ? list->GetChild(i)->GetChild(0) : list->GetChild(i);
            out.push_back(entry->GetComponent<engine::Text>()->text);
        }
        return out;
    }
    // Gathers the texts of the log events in the order they were logged, which lets a test check
    // the order of clicks as well as their indices.
    std::vector<std::string> Logged() const {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : d.Events("log")) out.push_back(ShellDevice::Text(e, "text"));
        return out;
    }
    // Adds a participant to the match only. The screen's list is not touched, so a test that wants
    // an entry as well must call HostAddConnectedDevice itself.
    void Connect(const std::string& id, const std::string& name) { Multiplayer::Instance()->OnParticipantConnected(id, name); }
    void Forget(const std::string& id) {
        std::erase_if(Multiplayer::Instance()->participants(), [&](const MultiplayerParticipant& p) { return p.id == id; });
    }

    ShellDevice d;
    // Set in SetUp and not owned by the fixture.
    BluetoothUI* ui = nullptr;
};

TEST_F(BluetoothScreen, ListTitlesCountInBoldWithASmallerCount) {
    EXPECT_EQ(BluetoothUI::PairedTitle(0), "<b>Paired devices</b> <size=38>(0)</size>");
    EXPECT_EQ(BluetoothUI::FoundTitle(12), "<b>Found devices</b> <size=38>(12)</size>");
    EXPECT_EQ(BluetoothUI::ConnectedTitle(3), "<b>Connected devices</b> <size=38>(3)</size>");
    // The screen shows a count of zero before any device was reported, so the titles do not depend
    // on a first add.
    EXPECT_EQ(Title(Paired()), BluetoothUI::PairedTitle(0));
    EXPECT_EQ(Title(HostList()), BluetoothUI::ConnectedTitle(0));
}

TEST_F(BluetoothScreen, DevicesReportedInOneFrameAppearANextFrameInOrderWithTheirIndices) {
    ui->ShowDiscoveryPanel();
    EXPECT_TRUE(ui->isScanPanelActive());
    ui->AddPairedDevice("Ann's phone");
    ui->AddPairedDevice("Bob's tablet");
    ui->SetDiscoveryTitle("Searching...");
    EXPECT_EQ(Paired()->childCount(), 0u) << "a list change waits one frame";
    d.Run({"frames 1"});
    EXPECT_EQ(Names(Paired(), true), (std::vector<std::string>{"Ann's phone", "Bob's tablet"}));
    EXPECT_EQ(Title(Paired()), BluetoothUI::PairedTitle(2));
    EXPECT_EQ(Title(At("ScanPanel")->GetChild(0)->Find("Title")), "Searching...");
    EXPECT_FALSE(Paired()->GetChild(0)->GetChild(1)->activeSelf()) << "progress marks start hidden";

    // The lower entry is clicked first. The log must read 1 and then 0, which shows that the index
    // belongs to the entry and not to the order of the clicks.
    Paired()->GetChild(1)->GetComponent<engine::Button>()->Click();
    Paired()->GetChild(0)->GetComponent<engine::Button>()->Click();
    EXPECT_EQ(Logged(), (std::vector<std::string>{"OnPairedDeviceClick(index: 1)", "OnPairedDeviceClick(index: 0)"}));
}

TEST_F(BluetoothScreen, AnAddTakesItsIndexWhenItRunsAfterEarlierRemovals) {
    ui->ShowDiscoveryPanel();
    // This entry gets a frame to appear, so the list really holds something when the scan below
    // empties it.
    ui->AddFoundDevice("Old");
    d.Run({"frames 1"});
    // A new scan empties the list at once; an add asked for before it lands after it.
    ui->AddFoundDevice("New");
    ui->Scan();
    EXPECT_EQ(Found()->childCount(), 0u);
    EXPECT_EQ(Title(Found()), BluetoothUI::FoundTitle(0));
    d.Run({"frames 1"});
    ASSERT_EQ(Names(Found(), true), std::vector<std::string>{"New"});
    EXPECT_EQ(Title(Found()), BluetoothUI::FoundTitle(1));
    // Old held index 0 when New was asked for. An index taken at that moment would have been 1,
    // pointing past the end of a list that now has one entry. Taken when the add runs, after the
    // scan emptied the list, it is 0.
    Found()->GetChild(0)->GetComponent<engine::Button>()->Click();
    EXPECT_EQ(Logged(), std::vector<std::string>{"OnFoundDeviceClick(index: 0)"});
}

TEST_F(BluetoothScreen, ScanningDisablesTheScanButtonAndShowsTheSpinnerUntilTheBridgeEndsIt) {
    ui->ShowDiscoveryPanel();
    GameObject* column = At("ScanPanel")->GetChild(0);
    auto* scan = column->Find("Buttons")->GetChild(1)->GetComponent<engine::Button>();
    // No radio is attached to this fixture, so nothing ends the scan by itself. The button stays
    // disabled until EnableScanButton is called by hand in the bridge's place.
    ui->Scan();
    EXPECT_FALSE(scan->interactable);
    EXPECT_TRUE(column->Find("ScanSpinner")->activeSelf());
    ui->EnableScanButton();
    EXPECT_TRUE(scan->interactable);
    EXPECT_FALSE(column->Find("ScanSpinner")->activeSelf());
}

TEST_F(BluetoothScreen, ReopeningTheJoinPanelListsAfresh) {
    ui->ShowDiscoveryPanel();
    ui->AddPairedDevice("Ann's phone");
    ui->AddFoundDevice("Cy");
    d.Run({"frames 1"});
    ui->CancelScan();
    EXPECT_FALSE(ui->isScanPanelActive());
    ui->ShowDiscoveryPanel();
    // No frame has run since the panel was closed and opened again, so the old entries must be
    // gone at once. Otherwise the same phone, reported again below, could be listed twice.
    EXPECT_EQ(Paired()->childCount(), 0u);
    EXPECT_EQ(Found()->childCount(), 0u);
    EXPECT_EQ(Title(Paired()), BluetoothUI::PairedTitle(0));
    ui->AddPairedDevice("Ann's phone");
    d.Run({"frames 1"});
    EXPECT_EQ(Names(Paired(), true), std::vector<std::string>{"Ann's phone"});
    EXPECT_EQ(Title(At("ScanPanel")->GetChild(0)->Find("Title")), "Bluetooth devices");
}

TEST_F(BluetoothScreen, APeersNameIsShownAsPlainTextOnOneLineAndLongOnesAreCut) {
    // The name carries tags and a line break. The tags must be shown as typed, which needs rich
    // text switched off, and the line break must turn into a space to keep the entry on one line.
    const std::string markup = "<b>Eve</b><size=200>\nX";
    const std::string longName(60, 'w');
    ui->ShowHostPanel();
    ui->HostAddConnectedDevice(markup);
    ui->HostAddConnectedDevice(longName);
    ui->ShowDiscoveryPanel();
    ui->AddFoundDevice(markup);
    d.Run({"frames 1"});
    // Both kinds of entry are covered: the connected one is the text itself, while the found one
    // keeps its text in the button's first child.
    for (GameObject* entry : {HostList()->GetChild(0), Found()->GetChild(0)->GetChild(0)}) {
        auto* text = entry->GetComponent<engine::Text>();
        EXPECT_FALSE(text->richText);
        EXPECT_EQ(text->text, "<b>Eve</b><size=200> X");
    }
    std::string shown = HostList()->GetChild(1)->GetComponent<engine::Text>()->text;
    // A cut name is MAX_SHOWN_NAME characters followed by one ellipsis character, so the 60
    // letters given here do not survive whole.
    EXPECT_EQ(shown, std::string(BluetoothUI::MAX_SHOWN_NAME, 'w') + "\u2026");
    // The list still finds an entry by the name it was given.
    ui->HostRemoveConnectedDevice(longName);
    d.Run({"frames 1"});
    EXPECT_EQ(HostList()->childCount(), 1u);
}

TEST_F(BluetoothScreen, CancellingTheHostSaysByeToJoinedDevicesAndEmptiesTheListAFrameLater) {
    ui->ShowHostPanel();
    // The goodbye goes to participants of the match, so Ann has to be one. The list entry added
    // next would not be enough to cause a send.
    Connect("AA", "Ann");
    ui->HostAddConnectedDevice("Ann");
    d.Run({"frames 1"});
    ui->ShowDiscoverablePanel();
    ui->CancelHost();
    EXPECT_FALSE(ui->isHostPanelActive());
    EXPECT_FALSE(ui->isDiscoverablePanelActive());
    auto sends = d.Events("send");
    // One joined device gives one message. The count is asserted before sends[0] is read, as an
    // empty vector has no such element.
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_NE(ShellDevice::Text(sends[0], "text").find("<_t>2</_t>"), std::string::npos) << ShellDevice::Text(sends[0], "text");
    // The panels close and the message goes out within the call, but the list is emptied with the
    // next frame, so Ann is still listed here.
    EXPECT_EQ(HostList()->childCount(), 1u);
    d.Run({"frames 1"});
    EXPECT_EQ(HostList()->childCount(), 0u);
    EXPECT_EQ(Title(HostList()), BluetoothUI::ConnectedTitle(0));
    EXPECT_FALSE(StartGameButton()->activeSelf());
}

TEST_F(BluetoothScreen, TheHostsListAreaFollowsTheOrientationWhileHosting) {
    auto* layout = At("HostPanel")->GetChild(0)->Find("ScrollView")->GetComponent<engine::LayoutElement>();
    ASSERT_NE(layout, nullptr);
    ui->ShowHostPanel();
    // 1920 by 1080 is wider than tall and counts as landscape; the swapped numbers below count as
    // portrait. The event is raised after each change because the list height is set in answer to
    // it.
    d.world->screen() = {1920, 1080, 420, -2};
    EventHandler::ScreenOrientationChanged();
    EXPECT_EQ(layout->minHeight, BluetoothUI::HOST_LIST_HEIGHT_LANDSCAPE);
    d.world->screen() = {1080, 1920, 420, -2};
    EventHandler::ScreenOrientationChanged();
    EXPECT_EQ(layout->minHeight, BluetoothUI::HOST_LIST_HEIGHT_PORTRAIT);
    // Out of the waiting room the turn waits for the next reset.
    ui->HideHostPanel();
    d.world->screen() = {1920, 1080, 420, -2};
    EventHandler::ScreenOrientationChanged();
    // The screen is landscape now, but the host panel is hidden, so the height keeps its last
    // portrait value.
    EXPECT_EQ(layout->minHeight, BluetoothUI::HOST_LIST_HEIGHT_PORTRAIT);
    // Cancelling resets the host panel. The reset reads the current orientation and, like the
    // emptying of the list, is seen after a frame.
    ui->CancelHost();
    d.Run({"frames 1"});
    EXPECT_EQ(layout->minHeight, BluetoothUI::HOST_LIST_HEIGHT_LANDSCAPE);
}

TEST_F(BluetoothScreen, AFailedConnectionWithoutATappedEntryShowsNothing) {
    // No entry was tapped, so there is no attempt to report on. The failure toast after a real tap
    // is checked in the radio tests below.
    ui->OnDeviceConnectFailed();
    EXPECT_TRUE(d.Events("toast").empty());
}

// Devices on a simulated radio, each with its own scene, driven through their screens.
class BluetoothFlow : public ::testing::Test {
protected:
    // These addresses are the keys by which the radio's calls, such as Pair, SetScanMode and
    // IsHosting, pick a device.
    static constexpr const char* HOST = "0A:00:00:00:00:01";
    static constexpr const char* CLIENT = "0A:00:00:00:00:02";
    static constexpr const char* STRANGER = "0A:00:00:00:00:03";

    void SetUp() override {
        // Only the host is given the discoverable mode explicitly; the other two keep the default
        // options. A scan by the client is therefore expected to list one device, not two.
        platform::SimulatedRadio::DeviceOptions visible;
        visible.scanMode = platform::BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE;
        radio.AddDevice(*host.world, HOST, "Hal's phone", visible);
        radio.AddDevice(*client.world, CLIENT, "Cy's phone");
        // The stranger is a bare world without a shell, so no screen is driven for it. It serves
        // as a device that can be paired with but hosts nothing.
        radio.AddDevice(stranger, STRANGER, "Stranger");
        // The radio knows its devices and is installed before either shell runs its first frame.
        radio.Install();
        host.Run({"frames 1"});
        client.Run({"frames 1"});
    }
    // Radio and devices go on together, a frame at a time.
    void Pass(double seconds) {
        // Adding a half before the cast rounds to the nearest frame instead of cutting off: 0.1
        // seconds gives 6 frames and 1.0 gives 60.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            // The radio moves first, so what it delivers in a step can be handled by both devices
            // in the frame that follows.
            radio.Advance(1.0 / 60);
            host.Run({"frames 1"});
            client.Run({"frames 1"});
        }
    }
    static GameObject* Screen(ShellDevice& d, const std::string& path) { return d.At("BluetoothUI/" + path); }
    // Two devices mean two Bluetooth screens, so the instance is looked up in the given device's
    // own world.
    static BluetoothUI& Ui(ShellDevice& d) { return *d.world->Instance<BluetoothUI>(); }
    static std::string Title(GameObject* list) { return list->GetComponent<engine::Text>()->text; }
    static std::vector<std::string> Toasts(ShellDevice& d) {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : d.Events("toast")) out.push_back(ShellDevice::Text(e, "text"));
        return out;
    }

    // Members are destroyed in reverse order, so the radio, declared first, outlives the worlds
    // that were added to it.
    platform::SimulatedRadio radio{7};
    engine::World stranger{"stranger"};
    ShellDevice host, client;
};

TEST_F(BluetoothFlow, AClientFindsTheHostJoinsItAndTheHostStartsTheMatch) {
    host.Run({"tap BluetoothButton", "frames 1", "tap HostButton"});
    EXPECT_TRUE(Ui(host).isHostPanelActive());
    EXPECT_FALSE(Screen(host, "HostPanel/Column/ScrollView/Viewport/Content/DiscoverableInfo")->activeSelf()) << "the host is visible";

    client.Run({"tap BluetoothButton", "frames 1", "tap JoinButton", "frames 1", "tap ScanButton"});
    // The extra half second lets the search run out and its end reach the screen, which changes
    // the title to the finished text.
    Pass(platform::SimulatedRadio::DISCOVERY_SECONDS + 0.5);
    GameObject* found = Screen(client, "ScanPanel/Column/FoundDevices");
    ASSERT_EQ(found->childCount(), 1u);
    EXPECT_EQ(found->GetChild(0)->GetChild(0)->GetComponent<engine::Text>()->text, "Hal's phone");
    EXPECT_EQ(Title(Screen(client, "ScanPanel/Column/Title")), "Search finished");

    client.Run({"tap FoundDevices/DeviceButton"});
    EXPECT_TRUE(found->GetChild(0)->GetChild(1)->activeSelf()) << "the tapped entry shows its progress mark";
    EXPECT_TRUE(Ui(client).isScanPanelActive()) << "the scan panel stays while the connection is tried";
    Pass(1.0);
    EXPECT_TRUE(Ui(client).isClientPanelActive());
    EXPECT_FALSE(Ui(client).isScanPanelActive());
    GameObject* joined = Screen(client, "ClientPanel/Column/ConnectedDevices");
    // The client lists itself first and then the host, hence two entries. The host lists only the
    // others, so for the same connection its own list holds one.
    ASSERT_EQ(joined->childCount(), 2u);
    EXPECT_EQ(joined->GetChild(0)->GetComponent<engine::Text>()->text, "You");
    EXPECT_EQ(joined->GetChild(1)->GetComponent<engine::Text>()->text, "Hal's phone");
    EXPECT_EQ(Title(joined), BluetoothUI::ConnectedTitle(2));

    GameObject* hosted = Screen(host, "HostPanel/Column/ScrollView/Viewport/Content/ConnectedDevices");
    ASSERT_EQ(hosted->childCount(), 1u);
    EXPECT_EQ(hosted->GetChild(0)->GetComponent<engine::Text>()->text, "Cy's phone");
    EXPECT_EQ(Title(hosted), BluetoothUI::ConnectedTitle(1));

    host.Run({"tap StartGameButton"});
    EXPECT_FALSE(Ui(host).isHostPanelActive());
    // The host leaves its waiting room as soon as start is tapped. The client learns of it over
    // the radio, so time must pass before both are in the setup screen.
    Pass(1.0);
    EXPECT_TRUE(host.IsOpen("GameSetupUI"));
    EXPECT_TRUE(client.IsOpen("GameSetupUI"));
    EXPECT_FALSE(Ui(client).isClientPanelActive());
}

TEST_F(BluetoothFlow, AFailedAttemptHidesTheMarkOnceAndAResetListForgetsTheTap) {
    radio.Pair(CLIENT, STRANGER);  // known, but hosting nothing
    client.Run({"call MainMenuUI.BluetoothGame", "frames 1", "call BluetoothUI.ShowDiscoveryPanel", "frames 2"});
    GameObject* paired = Screen(client, "ScanPanel/Column/PairedDevices");
    ASSERT_EQ(paired->childCount(), 1u);
    // Index 0 is the only paired entry, the stranger. Since it hosts nothing, the attempt fails
    // within the second that follows.
    client.Run({"call BluetoothUI.OnPairedDeviceClick 0"});
    Pass(1.0);
    EXPECT_FALSE(paired->GetChild(0)->GetChild(1)->activeSelf());
    EXPECT_EQ(Toasts(client), std::vector<std::string>{"Can't connect to the device"});
    EXPECT_TRUE(Ui(client).isScanPanelActive()) << "another entry can be tried";

    // The join panel opened afresh while the attempt runs: the tapped entry is gone, and
    // so is anything to report on.
    client.Run({"call BluetoothUI.OnPairedDeviceClick 0", "key back", "call BluetoothUI.ShowDiscoveryPanel"});
    Pass(1.0);
    // The one toast is still that of the first attempt. The second attempt lost its tapped entry
    // when the list was reset, so its failure adds none.
    EXPECT_EQ(Toasts(client).size(), 1u);
    ASSERT_EQ(paired->childCount(), 1u);
    EXPECT_FALSE(paired->GetChild(0)->GetChild(1)->activeSelf());
}

TEST_F(BluetoothFlow, AHiddenDeviceAsksToBeMadeVisibleBeforeItHosts) {
    // With no scan mode the device cannot be found, so tapping host leads to the visibility
    // question and hosting does not start yet.
    radio.SetScanMode(CLIENT, platform::BluetoothAdapter::SCAN_MODE_NONE);
    client.Run({"tap BluetoothButton", "frames 1", "tap HostButton"});
    EXPECT_TRUE(Ui(client).isDiscoverablePanelActive());
    EXPECT_FALSE(Ui(client).isHostPanelActive());
    EXPECT_FALSE(radio.IsHosting(CLIENT));
    client.Run({"tap MakeVisibleButton"});
    EXPECT_FALSE(Ui(client).isDiscoverablePanelActive());
    // The question closes on the tap, while the change of mode has to come back from the radio
    // before hosting begins.
    Pass(1.0);
    EXPECT_TRUE(Ui(client).isHostPanelActive());
    EXPECT_TRUE(radio.IsHosting(CLIENT));
    EXPECT_FALSE(Screen(client, "HostPanel/Column/ScrollView/Viewport/Content/DiscoverableInfo")->activeSelf());
}

TEST_F(BluetoothFlow, LeavingDuringAScanDoesNotLeaveTheNextScanButtonDead) {
    client.Run({"call MainMenuUI.BluetoothGame", "frames 1", "call BluetoothUI.ShowDiscoveryPanel", "call BluetoothUI.Scan",
                "call BluetoothUI.CancelScan", "call Bluetooth.ClearAll", "call MainMenuUI.Show"});
    Pass(platform::SimulatedRadio::DISCOVERY_SECONDS + 0.5);  // the cleared plugin reports nothing more
    client.Run({"call MainMenuUI.BluetoothGame", "frames 1", "call BluetoothUI.ShowDiscoveryPanel"});
    // The plugin was cleared in mid-scan, so the report that normally enables the button again
    // never came. Opening the screen anew has to bring back an enabled button and a hidden spinner
    // by itself.
    EXPECT_TRUE(Screen(client, "ScanPanel/Column/Buttons/ScanButton")->GetComponent<engine::Button>()->interactable);
    EXPECT_FALSE(Screen(client, "ScanPanel/Column/ScanSpinner")->activeSelf());
}

TEST_F(BluetoothFlow, WithTheAdapterOffTheScreenWaitsForItToComeOn) {
    radio.SetAdapterState(CLIENT, false);
    // Six frames are enough for the device to take in that its adapter is off.
    Pass(0.1);
    client.Run({"call MainMenuUI.BluetoothGame", "frames 1"});
    EXPECT_TRUE(client.IsOpen("MainMenuUI"));
    EXPECT_FALSE(client.IsOpen("BluetoothUI"));
    // The menu stays up until the adapter is on; the Bluetooth screen then opens without a second
    // tap.
    Pass(1.0);
    EXPECT_TRUE(client.IsOpen("BluetoothUI"));
}

TEST_F(BluetoothFlow, BackFromTheStartLetsGoOfThePluginAndTheNextVisitMakesANewOne) {
    client.Run({"call MainMenuUI.BluetoothGame", "frames 1"});
    ASSERT_TRUE(client.IsOpen("BluetoothUI"));
    client.Run({"key back", "frames 1"});
    EXPECT_TRUE(client.IsOpen("MainMenuUI"));
    // Leaving from the first panel releases the plugin, so this state is read from the client's
    // own world before the next visit sets it up again.
    EXPECT_FALSE(client.world->Local<Bluetooth>().isInitialized());
    client.Run({"call MainMenuUI.BluetoothGame", "frames 1", "call BluetoothUI.ShowDiscoveryPanel", "call BluetoothUI.Scan"});
    Pass(platform::SimulatedRadio::DISCOVERY_SECONDS + 0.5);
    EXPECT_EQ(Screen(client, "ScanPanel/Column/FoundDevices")->childCount(), 1u) << "the new plugin finds the host";
}

// While a match waits on a peer its dialogs hold the screen: the back key neither closes
// them nor offers to quit the app from under them.
TEST(MatchWaitingDialogs, TheBackKeyDoesNothingWhileOneIsUp) {
    // Each dialog gets a fresh device, so one cannot hide a fault in the other. The trace names
    // the command that was running when a check fails.
    for (const char* open : {"call Multiplayer.ShowConnectionProblemDialog Waiting for Ann", "call Multiplayer.ShowHostConnectionInfoPanel"}) {
        SCOPED_TRACE(open);
        ShellDevice d;
        d.Run({"frames 1", open, "key back", "frames 1"});
        Multiplayer* mp = Multiplayer::Instance();
        // Whichever dialog the loop opened must still be up after the back key, so either one
        // satisfies the check.
        EXPECT_TRUE(mp->isConnectionProblemDialogActive() || mp->isHostConnectionInfoPanelActive());
        EXPECT_FALSE(d.IsOpen("QuitGameUI"));
        EXPECT_TRUE(d.IsOpen("MainMenuUI"));
    }
}

TEST(BluetoothMenu, ChoosingBluetoothMakesTheGameNetworked) {
    ShellDevice d;
    d.Run({"frames 1", "tap BluetoothButton", "frames 1"});
    // One tap in the menu has to set both values: the match becomes multiplayer and Bluetooth
    // becomes its technology.
    EXPECT_EQ(GameController::Instance()->gameType, GameController::GameType::Multiplayer);
    EXPECT_EQ(Multiplayer::Instance()->technology, Multiplayer::Technology::Bluetooth);
}

}  // namespace
}  // namespace quenlit::test
