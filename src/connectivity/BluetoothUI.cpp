#include "connectivity/BluetoothUI.h"

#include "connectivity/Bluetooth.h"
#include "core/EventHandler.h"
#include "core/GameController.h"
#include "engine/LayoutElement.h"
#include "engine/Utf8.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "ui/Toast.h"
#include "ui/UIController.h"
#include "util/ScreenUtil.h"

namespace quenlit {

namespace {

engine::GameObject* ChildAt(engine::GameObject* go, std::size_t index) {
    return go && index < go->childCount() ? go->GetChild(index) : nullptr;
}

engine::GameObject* Named(engine::GameObject* go, const char* name) { return go ? go->Find(name) : nullptr; }

bool IsActive(const engine::GameObject* go) { return go && go->activeInHierarchy(); }

void SetActive(engine::GameObject* go, bool active) {
    if (go) go->SetActive(active);
}

std::string CountedTitle(const char* list, int n) { return std::string("<b>") + list + "</b> <size=38>(" + std::to_string(n) + ")</size>"; }

}  // namespace

BluetoothUI* BluetoothUI::Instance() { return engine::World::Current().Instance<BluetoothUI>(); }
void BluetoothUI::Awake() { world().RegisterInstance(this); }
void BluetoothUI::OnDestroy() { world().UnregisterInstance(this); }

void BluetoothUI::OnEnable() {
    EventHandler::onScreenOrientationChanged().Subscribe(Bind<&BluetoothUI::HandleScreenOrientationChanged>(this));
}

void BluetoothUI::OnDisable() {
    EventHandler::onScreenOrientationChanged().Unsubscribe(Bind<&BluetoothUI::HandleScreenOrientationChanged>(this));
}

std::string BluetoothUI::PairedTitle(int n) { return CountedTitle("Paired devices", n); }
std::string BluetoothUI::FoundTitle(int n) { return CountedTitle("Found devices", n); }
std::string BluetoothUI::ConnectedTitle(int n) { return CountedTitle("Connected devices", n); }

std::string BluetoothUI::DisplayName(const std::string& name) {
    std::string shown = engine::utf8::Clean(name);
    // Line breaks and other control characters would stretch an entry over its neighbours.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    if (engine::utf8::Count(shown) > MAX_SHOWN_NAME) shown = engine::utf8::Prefix(shown, MAX_SHOWN_NAME - 1) + "\u2026";
    return shown;
}

// Scene lookups. Every one answers nullptr when the scene lacks the object, so a
// partial scene (a test's) degrades to doing nothing rather than crashing.
engine::GameObject* BluetoothUI::Child(const char* path) const { return Named(panel, path); }
engine::GameObject* BluetoothUI::HostScrollView() const { return Named(ChildAt(Child("HostPanel"), 0), "ScrollView"); }
engine::GameObject* BluetoothUI::HostList() const { return Named(ChildAt(ChildAt(HostScrollView(), 0), 0), "ConnectedDevices"); }
engine::GameObject* BluetoothUI::StartGameButton() const { return ChildAt(Named(ChildAt(Child("HostPanel"), 0), "Buttons"), 1); }
engine::GameObject* BluetoothUI::PairedList() const { return Named(ChildAt(Child("ScanPanel"), 0), "PairedDevices"); }
engine::GameObject* BluetoothUI::FoundList() const { return Named(ChildAt(Child("ScanPanel"), 0), "FoundDevices"); }
engine::GameObject* BluetoothUI::ScanButton() const { return ChildAt(Named(ChildAt(Child("ScanPanel"), 0), "Buttons"), 1); }
engine::GameObject* BluetoothUI::ClientList() const { return Named(ChildAt(Child("ClientPanel"), 0), "ConnectedDevices"); }

void BluetoothUI::Defer(std::function<void()> step) { StartCoroutine(AfterOneFrame(std::move(step))); }

engine::Co BluetoothUI::AfterOneFrame(std::function<void()> step) {
    co_await engine::WaitFrames{1};
    step();
}

void BluetoothUI::SetPanelActive(const char* name, bool active) {
    SetActive(Child(name), active);
    // The start state's host and join buttons show while no other state covers them.
    auto shown = [this](const char* n) { return Child(n) && Child(n)->activeSelf(); };
    SetActive(Child("StartPanel"), !shown("ScanPanel") && !shown("HostPanel") && !shown("ClientPanel"));
}

void BluetoothUI::SetTitle(engine::GameObject* list, const std::string& title) {
    if (auto* text = list ? list->GetComponent<engine::Text>() : nullptr) text->text = title;
}

void BluetoothUI::ClearEntries(engine::GameObject* list) {
    if (!list) return;
    // Destroy detaches at once, so the list counts empty straight away.
    while (list->childCount() > 0) {
        engine::GameObject* entry = list->GetChild(list->childCount() - 1);
        if (mLastDeviceButtonClicked && ChildAt(entry, 1) == mLastDeviceButtonClicked) mLastDeviceButtonClicked = nullptr;
        engine::Destroy(entry);
    }
}

engine::GameObject* BluetoothUI::lastDeviceButtonClicked() const {
    if (!mLastDeviceButtonClicked) return nullptr;
    for (engine::GameObject* list : {PairedList(), FoundList()}) {
        if (!list) continue;
        for (std::size_t i = 0; i < list->childCount(); ++i)
            if (ChildAt(list->GetChild(i), 1) == mLastDeviceButtonClicked) return mLastDeviceButtonClicked;
    }
    return nullptr;
}

void BluetoothUI::Show() {
    if (GameController* gc = GameController::Instance()) gc->gameType = GameController::GameType::Multiplayer;
    for (const char* name : {"ScanPanel", "HostPanel", "ClientPanel", "DiscoverablePanel"}) SetPanelActive(name, false);
    Defer([this] { ResetHostPanel(); });
    Defer([this] { ResetClientPanel(); });
    Bluetooth& bt = Bluetooth::Instance();
    if (!bt.isInitialized()) bt.Initialize();
    if (bt.isEnabled()) {
        if (UIController* ui = UIController::Instance()) ui->ShowPanel(panel);
    } else {
        // The bridge shows the screen again once the adapter reports that it is on.
        bt.RequestEnable();
    }
}

void BluetoothUI::ResetHostPanel() {
    SetHostScrollHeight();
    ClearEntries(HostList());
    mHostConnectedNames.clear();
    SetTitle(HostList(), ConnectedTitle(0));
    SetActive(StartGameButton(), false);
}

void BluetoothUI::ResetClientPanel() {
    ClearEntries(ClientList());
    mClientConnectedNames.clear();
    SetTitle(ClientList(), ConnectedTitle(0));
}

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

void BluetoothUI::RequestDiscoverable() {
    if (isDiscoverablePanelActive()) HideDiscoverablePanel();
    Bluetooth::Instance().RequestDiscoverable();
}

void BluetoothUI::ShowDiscoveryPanel() {
    Bluetooth& bt = Bluetooth::Instance();
    if (bt.DoNeedLocationPermission()) bt.RequestLocationPermission();
    ShowScanPanel();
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
    ClearEntries(FoundList());
    SetTitle(FoundList(), FoundTitle(0));
    Bluetooth::Instance().DiscoverDevices();
    DisableScanButton();
}

void BluetoothUI::DisableScanButton() {
    if (auto* b = ScanButton() ? ScanButton()->GetComponent<engine::Button>() : nullptr) b->interactable = false;
    SetActive(Named(ChildAt(Child("ScanPanel"), 0), "ScanSpinner"), true);
}

void BluetoothUI::EnableScanButton() {
    if (auto* b = ScanButton() ? ScanButton()->GetComponent<engine::Button>() : nullptr) b->interactable = true;
    SetActive(Named(ChildAt(Child("ScanPanel"), 0), "ScanSpinner"), false);
}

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

void BluetoothUI::AddDeviceEntry(DeviceList which, const std::string& name) {
    engine::GameObject* list = which == DeviceList::Paired ? PairedList() : FoundList();
    if (!list || !buttonTemplate) return;
    // Taken now, not when the add was asked for: removals in between count.
    int index = static_cast<int>(list->childCount());
    engine::GameObject* entry = buttonTemplate.Instantiate(*list);
    if (auto* button = entry->GetComponent<engine::Button>())
        button->AddListener([this, which, index] { OnDeviceClick(which, index); });
    if (auto* text = ChildAt(entry, 0) ? ChildAt(entry, 0)->GetComponent<engine::Text>() : nullptr) {
        text->richText = false;
        text->text = DisplayName(name);
    }
    int n = static_cast<int>(list->childCount());
    SetTitle(list, which == DeviceList::Paired ? PairedTitle(n) : FoundTitle(n));
}

void BluetoothUI::OnPairedDeviceClick(int index) { OnDeviceClick(DeviceList::Paired, index); }
void BluetoothUI::OnFoundDeviceClick(int index) { OnDeviceClick(DeviceList::Found, index); }

void BluetoothUI::OnDeviceClick(DeviceList which, int index) {
    bool paired = which == DeviceList::Paired;
    world().Log("log", {{"text", std::string(paired ? "OnPairedDeviceClick" : "OnFoundDeviceClick") + "(index: " + std::to_string(index) + ")"}});
    Bluetooth& bt = Bluetooth::Instance();
    const auto& devices = paired ? bt.pairedDevices() : bt.foundDevices();
    if (index < 0 || static_cast<std::size_t>(index) >= devices.size()) return;  // no such device (any more)
    bt.StartClient(paired ? bt.GetPairedDeviceAddress(index) : bt.GetFoundDeviceAddress(index));
    engine::GameObject* mark = ChildAt(ChildAt(paired ? PairedList() : FoundList(), static_cast<std::size_t>(index)), 1);
    mLastDeviceButtonClicked = mark;
    SetActive(mark, true);
}

void BluetoothUI::OnDeviceConnectFailed() {
    engine::GameObject* mark = lastDeviceButtonClicked();
    if (!mark) return;
    mark->SetActive(false);
    if (Toast* toast = Toast::Instance()) toast->Show("Can't connect to the device", Toast::DURATION_SHORT);
}

void BluetoothUI::AddConnectedEntry(engine::GameObject* list, std::vector<std::string>& names, const std::string& name) {
    if (!list || !textTemplate) return;
    engine::GameObject* entry = textTemplate.Instantiate(*list);
    if (auto* text = entry->GetComponent<engine::Text>()) {
        text->richText = false;
        text->text = DisplayName(name);
    }
    names.push_back(name);
}

bool BluetoothUI::RemoveConnectedEntry(engine::GameObject* list, std::vector<std::string>& names, const std::string& name) {
    if (!list) return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != name) continue;
        if (engine::GameObject* entry = ChildAt(list, i)) engine::Destroy(entry);
        names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

void BluetoothUI::HostAddConnectedDevice(const std::string& name) {
    Defer([this, name] {
        SetActive(StartGameButton(), true);
        AddConnectedEntry(HostList(), mHostConnectedNames, name);
        Multiplayer* mp = Multiplayer::Instance();
        SetTitle(HostList(), ConnectedTitle(mp ? static_cast<int>(mp->participants().size()) : 0));
    });
}

void BluetoothUI::HostRemoveConnectedDevice(const std::string& name) {
    Defer([this, name] {
        RemoveConnectedEntry(HostList(), mHostConnectedNames, name);
        Multiplayer* mp = Multiplayer::Instance();
        int others = mp ? static_cast<int>(mp->participants().size()) : 0;
        if (others == 0) SetActive(StartGameButton(), false);
        SetTitle(HostList(), ConnectedTitle(others));
    });
}

void BluetoothUI::ClientAddConnectedDevice(const std::string& name) {
    Defer([this, name] {
        AddConnectedEntry(ClientList(), mClientConnectedNames, name);
        Multiplayer* mp = Multiplayer::Instance();
        SetTitle(ClientList(), ConnectedTitle((mp ? mp->connectedParticipantsCount() : 0) + 1));
    });
}

void BluetoothUI::ClientRemoveConnectedDevice(const std::string& name) {
    Defer([this, name] {
        RemoveConnectedEntry(ClientList(), mClientConnectedNames, name);
        Multiplayer* mp = Multiplayer::Instance();
        SetTitle(ClientList(), ConnectedTitle((mp ? mp->connectedParticipantsCount() : 0) + 1));
    });
}

void BluetoothUI::HostStartGame() {
    HideHostPanel();
    Bluetooth::Instance().StopAcceptingNewConnetionsOnHost();
    if (Multiplayer* mp = Multiplayer::Instance()) mp->StartMatch();
}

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
    if (mp && comm && mp->connectedParticipantsCount() > 0) comm->SendMessageToAll(MultiplayerMessage::TYPE_BYE_MESSAGE);
    Bluetooth::Instance().CancelHost();
}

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
void BluetoothUI::ShowHostDiscoverableInfo() { SetActive(Named(ChildAt(ChildAt(HostScrollView(), 0), 0), "DiscoverableInfo"), true); }
void BluetoothUI::HideHostDiscoverableInfo() { SetActive(Named(ChildAt(ChildAt(HostScrollView(), 0), 0), "DiscoverableInfo"), false); }

bool BluetoothUI::isDiscoverablePanelActive() const { return IsActive(Child("DiscoverablePanel")); }
bool BluetoothUI::isScanPanelActive() const { return IsActive(Child("ScanPanel")); }
bool BluetoothUI::isHostPanelActive() const { return IsActive(Child("HostPanel")); }
bool BluetoothUI::isClientPanelActive() const { return IsActive(Child("ClientPanel")); }

void BluetoothUI::HandleScreenOrientationChanged() {
    if (IsActive(panel) && isHostPanelActive()) SetHostScrollHeight();
}

void BluetoothUI::SetHostScrollHeight() {
    engine::GameObject* scroll = HostScrollView();
    auto* layout = scroll ? scroll->GetComponent<engine::LayoutElement>() : nullptr;
    if (!layout) return;
    bool portrait = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Portrait;
    layout->minHeight = portrait ? HOST_LIST_HEIGHT_PORTRAIT : HOST_LIST_HEIGHT_LANDSCAPE;
}

}  // namespace quenlit
