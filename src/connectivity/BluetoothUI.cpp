/*
 * Runs the Bluetooth connection screen: button handlers switch panels and call the Bluetooth
 * bridge, and the bridge calls back to add rows, change titles or move to another panel. Most
 * changes to the lists are deferred by one frame through Defer, while panels switch at once. A
 * row's index is also the device's position in the bridge's vectors, so rows and vectors must be
 * emptied and filled together. The list work itself is done by DeviceLists, with this class
 * supplying the scene objects and the names already shown.
 */
#include "connectivity/BluetoothUI.h"

#include "connectivity/Bluetooth.h"
#include "connectivity/ConnectionBack.h"
#include "connectivity/DeviceLists.h"
#include "core/EventHandler.h"
#include "core/GameController.h"
#include "engine/LayoutElement.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "util/ScreenNavigator.h"
#include "util/ScreenUtil.h"
#include "util/Toasts.h"

namespace quenlit {

namespace {

using L = DeviceLists;
// Short local names for static functions of DeviceLists. Taking the address with auto compiles
// only while none of them is overloaded.
constexpr auto ChildAt = &DeviceLists::ChildAt;
constexpr auto Named = &DeviceLists::Named;
constexpr auto IsActive = &DeviceLists::IsActive;
constexpr auto SetActive = &DeviceLists::SetActive;

// DisplayName is passed on to DeviceLists, so the limit this class publishes must equal the one
// applied there.
static_assert(BluetoothUI::MAX_SHOWN_NAME == DeviceLists::MAX_SHOWN_NAME);

}  // namespace

BluetoothUI* BluetoothUI::Instance() { return engine::World::Current().Instance<BluetoothUI>(); }
// Until this runs, and again after OnDestroy, Instance() has no screen to return, which is why the
// bridge tests the pointer before each use.
void BluetoothUI::Awake() { world().RegisterInstance(this); }
void BluetoothUI::OnDestroy() { world().UnregisterInstance(this); }

void BluetoothUI::OnEnable() {
    EventHandler::onScreenOrientationChanged().Subscribe(Bind<&BluetoothUI::HandleScreenOrientationChanged>(this));
}

void BluetoothUI::OnDisable() {
    // Mirrors OnEnable with the same method and object, so that a disabled screen no longer gets
    // orientation changes.
    EventHandler::onScreenOrientationChanged().Unsubscribe(Bind<&BluetoothUI::HandleScreenOrientationChanged>(this));
}

std::string BluetoothUI::PairedTitle(int n) { return L::PairedTitle(n); }
std::string BluetoothUI::FoundTitle(int n) { return L::FoundTitle(n); }
std::string BluetoothUI::ConnectedTitle(int n) { return L::ConnectedTitle(n); }
std::string BluetoothUI::DisplayName(const std::string& name) { return L::DisplayName(name); }

// Scene lookups. Every one answers nullptr when the scene lacks the object, so a
// partial scene (a test's) degrades to doing nothing rather than crashing.
engine::GameObject* BluetoothUI::Child(const char* path) const { return Named(panel, path); }
// Part of the path goes by position: the first child of HostPanel must hold "ScrollView".
// Reordering those children in the scene breaks the lookup without any compile error.
engine::GameObject* BluetoothUI::HostScrollView() const { return Named(ChildAt(Child("HostPanel"), 0), "ScrollView"); }
engine::GameObject* BluetoothUI::HostList() const { return Named(ChildAt(ChildAt(HostScrollView(), 0), 0), "ConnectedDevices"); }
// Positions count from 0, so the start button is the second child of "Buttons".
engine::GameObject* BluetoothUI::StartGameButton() const { return ChildAt(Named(ChildAt(Child("HostPanel"), 0), "Buttons"), 1); }
engine::GameObject* BluetoothUI::PairedList() const { return Named(ChildAt(Child("ScanPanel"), 0), "PairedDevices"); }
engine::GameObject* BluetoothUI::FoundList() const { return Named(ChildAt(Child("ScanPanel"), 0), "FoundDevices"); }
engine::GameObject* BluetoothUI::ClientList() const { return Named(ChildAt(Child("ClientPanel"), 0), "ConnectedDevices"); }

// Runs the step one frame later in a coroutine of this component. Steps must capture strings by
// value, as the callers do, because a reference could be dead by then.
void BluetoothUI::Defer(std::function<void()> step) { StartCoroutine(AfterOneFrame(std::move(step))); }
engine::Co BluetoothUI::AfterOneFrame(std::function<void()> step) { return L::AfterOneFrame(std::move(step)); }

// Switches one panel, then works out StartPanel again from the other three. Opening ScanPanel, for
// example, hides StartPanel and closing it brings StartPanel back. DiscoverablePanel is not among
// the three, so it opens with StartPanel left as it is.
void BluetoothUI::SetPanelActive(const char* name, bool active) {
    SetActive(Child(name), active);
    // The start state's host and join buttons show while no other state covers them.
    auto shown = [this](const char* n) { return Child(n) && Child(n)->activeSelf(); };
    SetActive(Child("StartPanel"), !shown("ScanPanel") && !shown("HostPanel") && !shown("ClientPanel"));
}

void BluetoothUI::SetTitle(engine::GameObject* list, const std::string& title) { L::SetTitle(list, title); }
void BluetoothUI::ClearEntries(engine::GameObject* list) { L::ClearEntries(list, mLastDeviceButtonClicked); }

// The stored pointer can outlast its row, so it is returned only if one of the two lists still
// holds that mark.
engine::GameObject* BluetoothUI::lastDeviceButtonClicked() const {
    for (engine::GameObject* list : {PairedList(), FoundList()})
        if (L::HoldsMark(list, mLastDeviceButtonClicked)) return mLastDeviceButtonClicked;
    return nullptr;
}

// Returns the screen to its start state, then opens it if the adapter is on. The bridge is
// initialized first when needed, since isEnabled() reads the state fetched there. With the adapter
// off, the panel stays closed until OnStateChanged calls Show again.
void BluetoothUI::Show() {
    if (GameController* gc = GameController::Instance()) gc->ChooseGameType(GameController::GameType::Multiplayer);
    for (const char* name : {"ScanPanel", "HostPanel", "ClientPanel", "DiscoverablePanel"}) SetPanelActive(name, false);
    Defer([this] { ResetHostPanel(); });
    Defer([this] { ResetClientPanel(); });
    Bluetooth& bt = Bluetooth::Instance();
    if (!bt.isInitialized()) bt.Initialize();
    if (bt.isEnabled()) {
        if (ScreenNavigator* nav = ScreenNavigator::Instance()) nav->ShowPanel(panel);
    } else {
        // The bridge shows the screen again once the adapter reports that it is on.
        bt.RequestEnable();
    }
}

void BluetoothUI::ResetHostPanel() {
    SetHostScrollHeight();
    L::ClearConnected(HostList(), mHostConnectedNames);
    SetTitle(HostList(), ConnectedTitle(0));
    // Nobody is connected after a reset, so there is no game to start yet.
    SetActive(StartGameButton(), false);
}

void BluetoothUI::ResetClientPanel() {
    L::ClearConnected(ClientList(), mClientConnectedNames);
    SetTitle(ClientList(), ConnectedTitle(0));
}

// Three cases. Not connectable: only the discoverable panel opens and nothing is hosted yet.
// Connectable but not discoverable: hosting starts with the hint showing. Discoverable: hosting
// starts without the hint.
void BluetoothUI::StartHost() {
    Bluetooth& bt = Bluetooth::Instance();
    if (!bt.isConnectable()) {
        ShowDiscoverablePanel();
        return;
    }
    ShowHostPanel();
    if (bt.isDiscoverable())
        HideHostDiscoverableInfo();
    else
        ShowHostDiscoverableInfo();
    bt.StartHost();
}

// Only asks. If the device becomes discoverable, Bluetooth::OnScanModeChanged opens the host panel
// and starts hosting, or just hides the hint when the host panel is already open.
void BluetoothUI::RequestDiscoverable() {
    if (isDiscoverablePanelActive()) HideDiscoverablePanel();
    Bluetooth::Instance().RequestDiscoverable();
}

void BluetoothUI::ShowDiscoveryPanel() {
    Bluetooth& bt = Bluetooth::Instance();
    // The answer is not waited for: the panel opens and the paired devices are queried either way.
    if (bt.DoNeedLocationPermission()) bt.RequestLocationPermission();
    ShowScanPanel();
    // Comes last, because ShowScanPanel empties the list that the answers fill.
    bt.QueryPairedDevices();
}

void BluetoothUI::ShowScanPanel() {
    ResetScanPanel();
    SetPanelActive("ScanPanel", true);
}

void BluetoothUI::ResetScanPanel() {
    SetTitle(PairedList(), PairedTitle(0));
    SetTitle(FoundList(), FoundTitle(0));
    ClearEntries(PairedList());
    ClearEntries(FoundList());
    SetDiscoveryTitle("Bluetooth devices");
    // A discovery this side started gives the scan button back when it finishes. With none
    // pending (it ended, or the bridge was cleared while it ran) nothing else would, and
    // the panel would open with its scan button dead.
    if (!Bluetooth::Instance().waitingForDiscovery()) EnableScanButton();
}

void BluetoothUI::Scan() {
    // The rows go together with the bridge's found devices, which DiscoverDevices empties. Rows
    // left over would point at the wrong devices or at none.
    ClearEntries(FoundList());
    SetTitle(FoundList(), FoundTitle(0));
    Bluetooth::Instance().DiscoverDevices();
    // Enabled again by Bluetooth::OnDiscoveryFinished.
    DisableScanButton();
}

void BluetoothUI::DisableScanButton() { L::SetScanning(ChildAt(Child("ScanPanel"), 0), true); }
void BluetoothUI::EnableScanButton() { L::SetScanning(ChildAt(Child("ScanPanel"), 0), false); }

// The title object is looked up when the step runs, not when it is queued, so a scene without one
// is simply skipped.
void BluetoothUI::SetDiscoveryTitle(const std::string& text) {
    Defer([this, text] {
        if (auto* t = Named(ChildAt(Child("ScanPanel"), 0), "Title")) SetTitle(t, text);
    });
}

void BluetoothUI::AddPairedDevice(const std::string& name) {
    Defer([this, name] { AddDeviceEntry(DeviceList::Paired, name); });
}

void BluetoothUI::AddFoundDevice(const std::string& name) {
    Defer([this, name] { AddDeviceEntry(DeviceList::Found, name); });
}

// The click handler keeps the list and the row's index, which OnDeviceClick uses to find the
// device. A negative result leaves the title alone; otherwise it becomes the count in the title.
void BluetoothUI::AddDeviceEntry(DeviceList which, const std::string& name) {
    bool paired = which == DeviceList::Paired;
    engine::GameObject* list = paired ? PairedList() : FoundList();
    int n = L::AddDeviceEntry(list, buttonTemplate, name, [this, which](int index) { OnDeviceClick(which, index); });
    if (n >= 0) SetTitle(list, paired ? PairedTitle(n) : FoundTitle(n));
}

void BluetoothUI::OnPairedDeviceClick(int index) { OnDeviceClick(DeviceList::Paired, index); }
void BluetoothUI::OnFoundDeviceClick(int index) { OnDeviceClick(DeviceList::Found, index); }

void BluetoothUI::OnDeviceClick(DeviceList which, int index) {
    bool paired = which == DeviceList::Paired;
    // Logged before the range check, so a click shows in the log even if it finds no device.
    world().Log("log", {{"text", std::string(paired ? "OnPairedDeviceClick" : "OnFoundDeviceClick") + "(index: " + std::to_string(index) + ")"}});
    Bluetooth& bt = Bluetooth::Instance();
    const auto& devices = paired ? bt.pairedDevices() : bt.foundDevices();
    // With three devices, 0 to 2 go on to connect, while -1 and 3 stop here.
    if (index < 0 || static_cast<std::size_t>(index) >= devices.size()) return;  // no such device (any more)
    bt.StartClient(paired ? bt.GetPairedDeviceAddress(index) : bt.GetFoundDeviceAddress(index));
    engine::GameObject* mark = L::EntryMark(paired ? PairedList() : FoundList(), index);
    // Remembered so that OnDeviceConnectFailed can switch off the mark on this row.
    mLastDeviceButtonClicked = mark;
    SetActive(mark, true);
}

// If the tapped row has been cleared since, there is no mark to take back, and no message is shown
// either.
void BluetoothUI::OnDeviceConnectFailed() {
    engine::GameObject* mark = lastDeviceButtonClicked();
    if (!mark) return;
    mark->SetActive(false);
    if (Toasts* toast = Toasts::Instance()) toast->Show("Can't connect to the device", Toasts::DURATION_SHORT);
}

void BluetoothUI::HostAddConnectedDevice(const std::string& name) {
    // The start button is passed along with the list because it depends on who is connected;
    // ResetHostPanel switches it off for an empty list.
    Defer([this, name] { L::HostAdded(HostList(), mHostConnectedNames, textTemplate, StartGameButton(), name); });
}

void BluetoothUI::HostRemoveConnectedDevice(const std::string& name) {
    Defer([this, name] { L::HostRemoved(HostList(), mHostConnectedNames, StartGameButton(), name); });
}

void BluetoothUI::ClientAddConnectedDevice(const std::string& name) {
    Defer([this, name] { L::ClientAdded(ClientList(), mClientConnectedNames, textTemplate, name); });
}

void BluetoothUI::ClientRemoveConnectedDevice(const std::string& name) {
    Defer([this, name] { L::ClientRemoved(ClientList(), mClientConnectedNames, name); });
}

void BluetoothUI::HostStartGame() {
    HideHostPanel();
    // Done before StartMatch, so the set of players is settled when the match begins: no new links
    // are accepted, and devices that have not said hello are dropped.
    Bluetooth::Instance().StopAcceptingNewConnetionsOnHost();
    if (Multiplayer* mp = Multiplayer::Instance()) mp->StartMatch();
}

bool BluetoothUI::Back() { return ConnectionBack(*this, Bluetooth::Instance()); }

// The bridge's waiting flag stays set until the plugin reports the end of the discovery. If the
// panel is reopened before that, ResetScanPanel leaves the scan button as it was.
void BluetoothUI::CancelScan() {
    if (!isScanPanelActive()) return;
    HideScanPanel();
    Bluetooth::Instance().CancelDiscovery();
}

void BluetoothUI::CancelHost() {
    HideHostPanel();
    HideDiscoverablePanel();
    Defer([this] { ResetHostPanel(); });
    Multiplayer* mp = Multiplayer::Instance();
    MultiplayerCommunication* comm = MultiplayerCommunication::Instance();
    // The bye has to go out before Bluetooth::CancelHost, which ends hosting and clears the match.
    // With no participants there is nobody to tell.
    if (mp && comm && mp->connectedParticipantsCount() > 0) comm->SendMessageToAll(MultiplayerMessage::TYPE_BYE_MESSAGE);
    Bluetooth::Instance().CancelHost();
}

// Used when the player backs out and also by Bluetooth::OnDeviceDisconnected when the host is lost
// during setup. The bye goes out before the bridge cancels the connection.
void BluetoothUI::CancelClient() {
    HideClientPanel();
    Defer([this] { ResetClientPanel(); });
    if (MultiplayerCommunication* comm = MultiplayerCommunication::Instance()) comm->SendMessageToAll(MultiplayerMessage::TYPE_BYE_MESSAGE);
    Bluetooth::Instance().CancelClient();
}

void BluetoothUI::ShowHostPanel() { SetPanelActive("HostPanel", true); }
void BluetoothUI::HideHostPanel() { SetPanelActive("HostPanel", false); }
void BluetoothUI::HideScanPanel() { SetPanelActive("ScanPanel", false); }
void BluetoothUI::ShowClientPanel() { SetPanelActive("ClientPanel", true); }
void BluetoothUI::HideClientPanel() { SetPanelActive("ClientPanel", false); }
void BluetoothUI::ShowDiscoverablePanel() { SetPanelActive("DiscoverablePanel", true); }
void BluetoothUI::HideDiscoverablePanel() { SetPanelActive("DiscoverablePanel", false); }
// The hint sits beside the "ConnectedDevices" list inside the scroll view, so it is reached by the
// same positions as HostList.
void BluetoothUI::ShowHostDiscoverableInfo() { SetActive(Named(ChildAt(ChildAt(HostScrollView(), 0), 0), "DiscoverableInfo"), true); }
void BluetoothUI::HideHostDiscoverableInfo() { SetActive(Named(ChildAt(ChildAt(HostScrollView(), 0), 0), "DiscoverableInfo"), false); }

bool BluetoothUI::isDiscoverablePanelActive() const { return IsActive(Child("DiscoverablePanel")); }
bool BluetoothUI::isScanPanelActive() const { return IsActive(Child("ScanPanel")); }
bool BluetoothUI::isHostPanelActive() const { return IsActive(Child("HostPanel")); }
bool BluetoothUI::isClientPanelActive() const { return IsActive(Child("ClientPanel")); }

void BluetoothUI::HandleScreenOrientationChanged() {
    // A hidden host panel needs no update here, because ResetHostPanel sets the height again
    // whenever the screen is shown.
    if (IsActive(panel) && isHostPanelActive()) SetHostScrollHeight();
}

// Gives the host's list a minimum height to suit the orientation. Without a scroll view or its
// LayoutElement, nothing changes.
void BluetoothUI::SetHostScrollHeight() {
    engine::GameObject* scroll = HostScrollView();
    auto* layout = scroll ? scroll->GetComponent<engine::LayoutElement>() : nullptr;
    if (!layout) return;
    bool portrait = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Portrait;
    layout->minHeight = portrait ? HOST_LIST_HEIGHT_PORTRAIT : HOST_LIST_HEIGHT_LANDSCAPE;
}

}  // namespace quenlit
