/*
 * Runs the Wi-Fi connection screen: button handlers pass the player's wishes to WifiP2p, whose
 * reports come back as calls that change titles, lists and panels. SetPanelActive switches between
 * the scan, host and client panels. Many changes run a frame later through Defer, and such a step
 * looks its objects up when it runs. The found list must keep the order of the bridge's found
 * devices, because a click passes on only an index.
 */
#include "connectivity/WifiP2pUI.h"

#include "connectivity/ConnectionBack.h"
#include "connectivity/DeviceLists.h"
#include "connectivity/WifiP2p.h"
#include "core/GameController.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "util/ScreenNavigator.h"
#include "util/Toasts.h"

namespace quenlit {

namespace {

using L = DeviceLists;

}  // namespace

// The bridge tests the answer for null, since plugin reports can come while no screen is
// registered.
WifiP2pUI* WifiP2pUI::Instance() { return engine::World::Current().Instance<WifiP2pUI>(); }
void WifiP2pUI::Awake() { world().RegisterInstance(this); }
void WifiP2pUI::OnDestroy() { world().UnregisterInstance(this); }

// Scene lookups; each answers nullptr when the scene lacks the object.
engine::GameObject* WifiP2pUI::Child(const char* path) const { return L::Named(panel, path); }
engine::GameObject* WifiP2pUI::HostColumn() const { return L::ChildAt(Child("HostPanel"), 0); }
engine::GameObject* WifiP2pUI::ScanColumn() const { return L::ChildAt(Child("ScanPanel"), 0); }
engine::GameObject* WifiP2pUI::HostList() const { return L::Named(HostColumn(), "ConnectedDevices"); }
engine::GameObject* WifiP2pUI::ClientList() const { return L::Named(L::ChildAt(Child("ClientPanel"), 0), "ConnectedDevices"); }
engine::GameObject* WifiP2pUI::FoundList() const { return L::Named(ScanColumn(), "FoundDevices"); }
// Found by position: index 1 is the second child, so the order of the buttons in the scene
// matters, here and for the scan button.
engine::GameObject* WifiP2pUI::StartGameButton() const { return L::ChildAt(L::Named(HostColumn(), "Buttons"), 1); }
engine::GameObject* WifiP2pUI::ScanButton() const { return L::ChildAt(L::Named(ScanColumn(), "Buttons"), 1); }

// The step outlives the call that asked for it, so callers capture strings by value, not by
// reference.
void WifiP2pUI::Defer(std::function<void()> step) { StartCoroutine(L::AfterOneFrame(std::move(step))); }

void WifiP2pUI::SetPanelActive(const char* name, bool active) {
    L::SetActive(Child(name), active);
    // The start state's host and join buttons show while no other state covers them.
    auto shown = [this](const char* n) { return Child(n) && Child(n)->activeSelf(); };
    // Worked out after the change above: when the host panel closes and the other two are hidden,
    // the start panel comes back.
    L::SetActive(Child("StartPanel"), !shown("ScanPanel") && !shown("HostPanel") && !shown("ClientPanel"));
}

void WifiP2pUI::Show() {
    if (GameController* gc = GameController::Instance()) gc->ChooseGameType(GameController::GameType::Multiplayer);
    for (const char* name : {"ScanPanel", "HostPanel", "ClientPanel"}) SetPanelActive(name, false);
    // Before the bridge starts: what it reports while starting must land after this.
    HideInfoPanel();
    Defer([this] { ResetHostPanel(); });
    Defer([this] { ResetClientPanel(); });
    WifiP2p& wifi = WifiP2p::Instance();
    // A bridge already started is kept; after ClearAll a new start happens here.
    if (!wifi.isInitialized()) wifi.Initialize();
    // The screen does not wait for Wi-Fi: the bridge switches it on over the screen.
    if (ScreenNavigator* nav = ScreenNavigator::Instance()) nav->ShowPanel(panel);
}

// Entries, remembered names and the title's count are reset together so that they agree. With
// nobody connected there is no match to start, so the button hides.
void WifiP2pUI::ResetHostPanel() {
    L::ClearConnected(HostList(), mHostConnectedNames);
    L::SetTitle(HostList(), L::ConnectedTitle(0));
    L::SetActive(StartGameButton(), false);
}

void WifiP2pUI::ResetClientPanel() {
    L::ClearConnected(ClientList(), mClientConnectedNames);
    L::SetTitle(ClientList(), L::ConnectedTitle(0));
}

void WifiP2pUI::ShowInfoPanel(const std::string& text) {
    Defer([this, text] {
        engine::GameObject* info = Child("InfoPanel");
        L::SetTitle(L::ChildAt(L::ChildAt(info, 0), 0), text);
        L::SetActive(info, true);
    });
}

void WifiP2pUI::HideInfoPanel() {
    L::SetActive(Child("InfoPanel"), false);
    // Again a frame later, so that a show asked for earlier in this frame ends hidden.
    Defer([this] { L::SetActive(Child("InfoPanel"), false); });
}

// ClearAll releases the plugin, so opening this screen again starts it anew.
void WifiP2pUI::CancelWifiEnabling() {
    WifiP2p::Instance().ClearAll();
    if (ScreenNavigator* nav = ScreenNavigator::Instance()) nav->ShowMainMenu();
}

// The answer comes through the bridge: OnGroupFormed turns the dialog to waiting for players, and
// a failed "createGroup" hides the panel again.
void WifiP2pUI::StartHost() {
    SetPanelActive("HostPanel", true);
    HostSetCreatingGroup();
    WifiP2p::Instance().CreateGroup();
}

// The spinner and the device list take turns: creating shows the first, waiting the second.
void WifiP2pUI::SetHostDialog(const char* title, bool creating) {
    engine::GameObject* column = HostColumn();
    L::SetTitle(L::Named(column, "Title"), title);
    L::SetActive(L::Named(column, "Spinner"), creating);
    L::SetActive(HostList(), !creating);
}

void WifiP2pUI::HostSetCreatingGroup() {
    Defer([this] { SetHostDialog(CREATING_GROUP, true); });
}

void WifiP2pUI::HostSetWaitingForPlayers() {
    Defer([this] { SetHostDialog(WAITING_FOR_PLAYERS, false); });
}

void WifiP2pUI::ShowDiscoveryPanel() {
    SetPanelActive("ScanPanel", true);
    Scan();
}

void WifiP2pUI::ResetScanPanel() {
    L::SetTitle(FoundList(), L::FoundTitle(0));
    // The remembered mark belongs to an entry of this list, so it is handed over with the entries
    // that go.
    L::ClearEntries(FoundList(), mLastDeviceButtonClicked);
    SetDiscoveryTitle(WIFI_DEVICES);
    SetScanButtonInteractable(true);
}

void WifiP2pUI::Scan() {
    // Old entries must go before the bridge empties its own list and reports new devices, or an
    // entry's index would point at another device.
    ResetScanPanel();
    WifiP2p::Instance().DiscoverDevices();
    // Has to follow the reset, which makes the button usable again.
    DisableScanButton();
}

void WifiP2pUI::SetScanButtonInteractable(bool interactable) {
    // Does nothing when the scene lacks the scan button or the button has no Button component.
    if (auto* b = ScanButton() ? ScanButton()->GetComponent<engine::Button>() : nullptr) b->interactable = interactable;
}

void WifiP2pUI::DisableScanButton() { L::SetScanning(ScanColumn(), true); }
void WifiP2pUI::EnableScanButton() { L::SetScanning(ScanColumn(), false); }

void WifiP2pUI::SetDiscoveryTitle(const std::string& text) {
    Defer([this, text] { L::SetTitle(L::Named(ScanColumn(), "Title"), text); });
}

void WifiP2pUI::AddFoundDevice(const std::string& name) {
    Defer([this, name] { AddFoundEntry(name); });
}

void WifiP2pUI::AddFoundEntry(const std::string& name) {
    engine::GameObject* list = FoundList();
    int n = L::AddDeviceEntry(list, buttonTemplate, name, [this](int index) { OnFoundDeviceClick(index); });
    // A negative answer leaves the title as it was; otherwise n is the count the title shows.
    if (n >= 0) L::SetTitle(list, L::FoundTitle(n));
}

void WifiP2pUI::OnFoundDeviceClick(int index) {
    world().Log("log", {{"text", "OnFoundDeviceClick(index: " + std::to_string(index) + ")"}});
    WifiP2p& wifi = WifiP2p::Instance();
    if (index < 0 || static_cast<std::size_t>(index) >= wifi.foundDevices().size()) return;  // no such peer (any more)
    wifi.Connect(wifi.GetFoundDeviceAddress(index));
    engine::GameObject* mark = L::EntryMark(FoundList(), index);
    // Remembered so that a failed connect or CancelScan can take the mark off again.
    mLastDeviceButtonClicked = mark;
    L::SetActive(mark, true);
}

// Works only while a clicked entry is remembered. If "onConnectFailed" and a failed "connect" both
// report the same try, the second finds none and shows no further toast from here.
void WifiP2pUI::OnDeviceConnectFailed() {
    if (!mLastDeviceButtonClicked) return;
    mLastDeviceButtonClicked->SetActive(false);
    mLastDeviceButtonClicked = nullptr;
    if (Toasts* toast = Toasts::Instance()) toast->Show("Can't connect to the device", Toasts::DURATION_SHORT);
}

void WifiP2pUI::HostAddConnectedDevice(const std::string& name) {
    Defer([this, name] { L::HostAdded(HostList(), mHostConnectedNames, textTemplate, StartGameButton(), name); });
}

// Takes the participant's name, while the entry was added under its address; RenameParticipant
// changes the entry in between.
void WifiP2pUI::HostRemoveConnectedDevice(const std::string& name) {
    Defer([this, name] { L::HostRemoved(HostList(), mHostConnectedNames, StartGameButton(), name); });
}

void WifiP2pUI::ClientAddConnectedDevice(const std::string& name) {
    Defer([this, name] { L::ClientAdded(ClientList(), mClientConnectedNames, textTemplate, name); });
}

void WifiP2pUI::ClientRemoveConnectedDevice(const std::string& name) {
    Defer([this, name] { L::ClientRemoved(ClientList(), mClientConnectedNames, name); });
}

void WifiP2pUI::RenameParticipant(const std::string& address, const std::string& name) {
    Defer([this, address, name] {
        // The panel showing when the step runs decides the list.
        if (isHostPanelActive())
            L::RenameConnectedEntry(HostList(), mHostConnectedNames, address, name);
        else if (isClientPanelActive())
            L::RenameConnectedEntry(ClientList(), mClientConnectedNames, address, name);
    });
}

// Discovery and new connections end before the match starts, and stopping the connections also
// drops devices that never said hello, so the match begins with those who joined.
void WifiP2pUI::HostStartGame() {
    HideHostPanel();
    WifiP2p& wifi = WifiP2p::Instance();
    wifi.CancelDiscovery();
    wifi.StopAcceptingNewConnetionsOnHost();
    if (Multiplayer* mp = Multiplayer::Instance()) mp->StartMatch();
}

bool WifiP2pUI::Back() { return ConnectionBack(*this, WifiP2p::Instance()); }

void WifiP2pUI::CancelScan() {
    if (!isScanPanelActive()) return;
    HideScanPanel();
    WifiP2p& wifi = WifiP2p::Instance();
    wifi.CancelDiscovery();
    // A remembered mark means a device was clicked and a connect may be under way; without one
    // there is nothing to cancel.
    if (mLastDeviceButtonClicked) {
        mLastDeviceButtonClicked->SetActive(false);
        mLastDeviceButtonClicked = nullptr;
        wifi.CancelConnect();
    }
}

void WifiP2pUI::CancelHost() {
    HideHostPanel();
    Defer([this] { ResetHostPanel(); });
    Multiplayer* mp = Multiplayer::Instance();
    MultiplayerCommunication* comm = MultiplayerCommunication::Instance();
    // The bye must go out before Disconnect, while the link still stands; with no participants
    // there is nobody to tell.
    if (mp && comm && mp->connectedParticipantsCount() > 0) comm->SendMessageToAll(MultiplayerMessage::TYPE_BYE_MESSAGE);
    WifiP2p::Instance().Disconnect();
}

// Also reached from the bridge when the host is lost during setup. As on the host, the bye goes
// before Disconnect.
void WifiP2pUI::CancelClient() {
    HideClientPanel();
    Defer([this] { ResetClientPanel(); });
    if (MultiplayerCommunication* comm = MultiplayerCommunication::Instance()) comm->SendMessageToAll(MultiplayerMessage::TYPE_BYE_MESSAGE);
    WifiP2p::Instance().Disconnect();
}

void WifiP2pUI::ShowProblemPanel() {
    Defer([this] { L::SetActive(Child("ProblemPanel"), true); });
}

void WifiP2pUI::HideProblemPanel() {
    Defer([this] { L::SetActive(Child("ProblemPanel"), false); });
}

// The open panel is cancelled first, just as if the player had done it, so a bye can still be sent
// before the radio goes down.
void WifiP2pUI::RestartWifi() {
    if (isHostPanelActive())
        CancelHost();
    else if (isClientPanelActive())
        CancelClient();
    else if (isScanPanelActive())
        CancelScan();
    WifiP2p::Instance().RestartWifi();
    // Stays up through the restart: the bridge changes the text when Wi-Fi is enabling and hides
    // the panel when it is enabled.
    ShowInfoPanel(WIFI_DISABLING);
    HideProblemPanel();
}

void WifiP2pUI::HideScanPanel() { SetPanelActive("ScanPanel", false); }
void WifiP2pUI::HideHostPanel() { SetPanelActive("HostPanel", false); }
void WifiP2pUI::ShowClientPanel() { SetPanelActive("ClientPanel", true); }
void WifiP2pUI::HideClientPanel() { SetPanelActive("ClientPanel", false); }

bool WifiP2pUI::isScanPanelActive() const { return L::IsActive(Child("ScanPanel")); }
bool WifiP2pUI::isHostPanelActive() const { return L::IsActive(Child("HostPanel")); }
bool WifiP2pUI::isClientPanelActive() const { return L::IsActive(Child("ClientPanel")); }
bool WifiP2pUI::isInfoPanelActive() const { return L::IsActive(Child("InfoPanel")); }
bool WifiP2pUI::isProblemPanelActive() const { return L::IsActive(Child("ProblemPanel")); }

}  // namespace quenlit
