/*
 * Drives the Java Bluetooth plugin by method name and turns its reports into changes of the match
 * and the connection screen. Requests leave through CallPlugin; reports enter through
 * Callback::Call, which picks a handler by name and argument count. Some requests set a waiting
 * flag that the handler checks, so a change nobody asked for is not taken for an answer. On a
 * host, a connected device stays a candidate in mJoining until its hello makes it a participant.
 * Until Initialize has made the plugin object, and again after ClearAll, plugin calls do nothing.
 */
#include "connectivity/Bluetooth.h"

#include <cctype>

#include "connectivity/BluetoothUI.h"
#include "connectivity/PluginLog.h"
#include "engine/GameObject.h"
#include "engine/Uuid.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "platform/AndroidActivity.h"
#include "platform/AndroidJavaClass.h"
#include "platform/JavaBridge.h"
#include "util/Config.h"
#include "util/Error.h"
#include "util/ScreenNavigator.h"
#include "util/Toasts.h"

namespace quenlit {

namespace {

using platform::JavaValue;

using engine::IsUuid;

// The configured service UUID; a value not in UUID form would make the plugin refuse, so
// the built-in one stands in for it.
std::string ServiceUuid() {
    // Read from the settings at each call, so a changed value takes effect at the next Initialize.
    // A setting of "abc", for example, fails IsUuid and yields DEFAULT_SERVICE_UUID.
    std::string uuid = Config::Get(Config::BLUETOOTH_SERVICE_UUID);
    return IsUuid(uuid) ? uuid : Bluetooth::DEFAULT_SERVICE_UUID;
}

// Plugin failures that only say a link went away; the disconnect handling covers them.
bool IsIgnoredPluginError(const std::string& message) {
    // A case-sensitive substring search: "socket closed" is ignored, while "Closed by peer" is not
    // and goes on to the error report.
    for (const char* text : {"closed", "read failed", "Broken pipe", "timed out"})
        if (message.find(text) != std::string::npos) return true;
    return false;
}

// activeInHierarchy also requires the parents to be active, so a panel inside a hidden screen does
// not count as showing.
bool PanelActive(BluetoothUI* ui) { return ui && ui->panel && ui->panel->activeInHierarchy(); }

}  // namespace

Bluetooth& Bluetooth::Instance() { return engine::World::Current().Local<Bluetooth>(); }

JavaValue Bluetooth::Callback::Call(const std::string& method, const std::vector<JavaValue>& args) {
    // A report can arrive when no World is current; Instance() needs one, so the report is dropped
    // first.
    if (!engine::World::CurrentOrNull()) return {};
    Bluetooth& bt = Bluetooth::Instance();
    // The argument count is part of the match, which is what makes the args[i] reads below stay in
    // range. A known name with the wrong count falls through to NoSuchMethodError.
    auto is = [&](const char* name, std::size_t count) { return method == name && args.size() == count; };
    auto s = [&](std::size_t i) { return args[i].AsString(); };
    // Every plugin report but the messages (the layer logs those) shows in the log, so
    // scripts can wait for "onDiscoveryFinished" or "onDeviceConnected".
    if (method != "onMessageReceived") LogPluginCallback("bluetooth", method, args);
    if (is("onStateChanged", 2)) {
        bt.OnStateChanged(args[0].AsInt(), args[1].AsInt());
    } else if (is("onScanModeChanged", 2)) {
        bt.OnScanModeChanged(args[0].AsInt(), args[1].AsInt());
    } else if (is("onConnectionStateChanged", 2)) {
        // The bridge has no use for the connection state.
    } else if (is("onDiscoveryStarted", 0)) {
        bt.OnDiscoveryStarted();
    } else if (is("onDiscoveryFinished", 0)) {
        bt.OnDiscoveryFinished();
    } else if (is("onDeviceFound", 2)) {
        bt.OnDeviceFound(s(0), s(1));
    } else if (is("onQueryPairedDevice", 2)) {
        bt.OnQueryPairedDevice(s(0), s(1));
    } else if (is("onDeviceConnected", 2)) {
        bt.OnDeviceConnected(s(0), s(1));
    } else if (is("onDeviceDisconnected", 1)) {
        bt.OnDeviceDisconnected(s(0));
    } else if (is("onConnectedToHost", 2)) {
        bt.OnConnectedToHost(s(0), s(1));
    } else if (is("onMessageReceived", 2)) {
        bt.OnMessageReceived(s(0), s(1));
    } else if (is("onConnectFailed", 1)) {
        bt.OnConnectFailed(s(0));
    } else if (is("onError", 3)) {
        bt.OnError(s(0), s(1), s(2));
    } else {
        // Raised as a Java exception on the bridge rather than a C++ one, since the caller is the
        // Java side. This is why onConnectionStateChanged needs its empty branch above: without
        // it, that report would end here.
        platform::JavaBridge::Throw(std::string("java.lang.NoSuchMethodError: ") + CALLBACK_INTERFACE + "." + method);
    }
    return {};
}

// The single way out to the plugin. A missing object and a Java exception both give an empty
// JavaValue, so callers that read a result get the empty value's conversion and need no error path
// of their own.
JavaValue Bluetooth::CallPlugin(const std::string& method, const std::vector<JavaValue>& args) {
    // Released or never made: there is nothing left to stop or to tell.
    if (!mBluetooth || mBluetooth->isNull()) return {};
    JavaValue result = mBluetooth->CallWith(method, args);
    // The pending exception has to be cleared here, or the next ExceptionCheck would blame a later
    // call for it.
    if (platform::JavaBridge::ExceptionCheck()) {
        Error("Bluetooth", method, "exception-" + platform::JavaBridge::ExceptionClear());
        return {};
    }
    return result;
}

// Makes the plugin object, hands it the callback proxy, then copies the adapter's present state
// into the fields. Later changes to state, scan mode and discovery arrive only through the
// callbacks. mInitialized is set even when a step fails, so BluetoothUI::Show does not try again
// until ClearAll resets it.
void Bluetooth::Initialize() {
    mInitialized = true;
    mPairedDevices.clear();
    mFoundDevices.clear();

    mBluetooth = std::make_unique<platform::AndroidJavaObject>(PLUGIN_CLASS);
    JavaValue activity = platform::AndroidJavaClass(platform::AndroidActivity::HOST_CLASS_NAME).GetStatic("currentActivity");
    // Checked once, after both the plugin object and the activity lookup.
    if (platform::JavaBridge::ExceptionCheck()) {
        // Without the plugin this device has no Bluetooth to offer.
        Error("Bluetooth", "Initialize", "exception-" + platform::JavaBridge::ExceptionClear());
        mBluetooth.reset();
        mIsAvailable = false;
        return;
    }
    // The proxy holds no state of its own: it finds the bridge through Instance() at each report.
    JavaValue::ObjectRef callback = std::make_shared<Callback>();
    CallPlugin("initialize", {activity, JavaValue(callback), SERVICE_NAME, ServiceUuid()});

    // Asked after "initialize". When the answer is no, the method stops here, and the state, scan
    // mode, address and name keep the values they had.
    mIsAvailable = CallPlugin("isAvailable").AsBool();
    if (!mIsAvailable) {
        Error("Bluetooth", "Initialize", "bluetooth-not-available");
        return;
    }
    // -1 stands for a missing adapter. It is reported but still stored, and isEnabled() is then
    // false because -1 is not STATE_ON.
    mState = CallPlugin("getState").AsInt();
    if (mState == -1) Error("Bluetooth", "Initialize", "getState-adapter-null");
    mScanMode = CallPlugin("getScanMode").AsInt();
    if (mScanMode == -1) Error("Bluetooth", "Initialize", "getScanMode-adapter-null");
    mIsDiscovering = CallPlugin("isDiscovering").AsBool();
    mMyAddress = CallPlugin("getAddress").AsString();
    mMyName = CallPlugin("getName").AsString();
}

void Bluetooth::RequestEnable() {
    // Set before the call, so that a report arriving during it already finds the flag.
    // OnStateChanged reopens the screen on STATE_ON only while this is set.
    mWaitingForBTEnable = true;
    CallPlugin("requestEnable");
}

void Bluetooth::RequestDiscoverable() {
    // Tells OnScanModeChanged that the coming discoverable mode was asked for, which is what lets
    // it start hosting.
    mWaitingForBTDiscoverable = true;
    CallPlugin("requestDiscoverable", {DISCOVERABLE_SECONDS});
}

void Bluetooth::QueryPairedDevices() {
    // Emptied before the query, because OnQueryPairedDevice appends the answers. Old entries left
    // in front would shift the positions that the screen's rows use as indexes.
    mPairedDevices.clear();
    CallPlugin("queryPairedDevices");
}

void Bluetooth::DiscoverDevices() {
    // OnDiscoveryFinished updates the screen only when this is set, so a discovery begun elsewhere
    // leaves the title and scan button alone.
    mWaitingForDiscovery = true;
    mFoundDevices.clear();
    CallPlugin("discoverDevices");
}

void Bluetooth::CancelDiscovery() { CallPlugin("cancelDiscovery"); }

// The screens pass only positions of entries they show; anything else finds no device.
std::string Bluetooth::GetPairedDeviceAddress(int index) const {
    // With two paired devices, 0 and 1 give an address, while -1 and 2 give an empty string.
    return index >= 0 && static_cast<std::size_t>(index) < mPairedDevices.size() ? mPairedDevices[index].address : std::string();
}

std::string Bluetooth::GetFoundDeviceAddress(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < mFoundDevices.size() ? mFoundDevices[index].address : std::string();
}

// Candidates left from earlier hosting are dropped before the plugin starts anew. The technology
// and role are set before StartMatchSetup, so the match enters setup already knowing that it is
// the server.
void Bluetooth::StartHost() {
    DropCandidates();
    CallPlugin("startHost");
    if (Multiplayer* mp = Multiplayer::Instance()) {
        mp->technology = Multiplayer::Technology::Bluetooth;
        mp->communicationRole = Multiplayer::CommunicationRole::Server;
        mp->StartMatchSetup();
    }
}

void Bluetooth::StopAcceptingNewConnetionsOnHost() {
    // The plugin stops accepting first; dropping the candidates before that would let a new one
    // slip in between. BluetoothUI::HostStartGame calls this before it starts the match.
    CallPlugin("stopAcceptingNewConnectionsOnHost");
    // A device that has not said hello by the start is not in the match.
    DropCandidates();
}

void Bluetooth::DropCandidates() {
    // Only devices still waiting to say hello are in mJoining, so the links of joined participants
    // stay up.
    for (const JoiningPeers::Candidate& c : mJoining.TakeAll()) CallPlugin("hostRemoveConnection", {c.address});
}

void Bluetooth::CancelHost() {
    // The candidates are only forgotten, with no hostRemoveConnection for each as in
    // DropCandidates; the single "cancelHost" follows.
    mJoining.TakeAll();
    CallPlugin("cancelHost");
    if (Multiplayer* mp = Multiplayer::Instance()) mp->Clear();
}

// Sets the role before connecting, because OnDeviceDisconnected decides by it. Match setup starts
// only in OnConnectedToHost, so a failed attempt never enters it, whereas a host enters setup at
// once in StartHost.
void Bluetooth::StartClient(const std::string& address) {
    if (Multiplayer* mp = Multiplayer::Instance()) {
        mp->technology = Multiplayer::Technology::Bluetooth;
        mp->communicationRole = Multiplayer::CommunicationRole::Client;
    }
    CallPlugin("startClient", {address});
}

void Bluetooth::CancelClient() {
    CallPlugin("cancelClient");
    if (Multiplayer* mp = Multiplayer::Instance()) mp->Clear();
}

void Bluetooth::SendMessageToAll(const std::string& message) { CallPlugin("sendMessageToAll", {message}); }

void Bluetooth::SendMessage(const std::string& address, const std::string& message) {
    // A single address goes out as a one-element array, so both overloads call the plugin method
    // with the same argument types.
    CallPlugin("sendMessage", {JavaValue::StringArray{address}, message});
}

void Bluetooth::SendMessage(const std::vector<std::string>& addresses, const std::string& message) {
    CallPlugin("sendMessage", {JavaValue::StringArray(addresses), message});
}

bool Bluetooth::DoNeedLocationPermission() { return CallPlugin("doNeedLocationPermission").AsBool(); }

void Bluetooth::RequestLocationPermission() { CallPlugin("requestLocationPermission"); }

// Reached from the plugin's report and, through BluetoothTransport::OnPeerSilent, for a peer that
// stopped answering. A candidate is just forgotten. For a participant the host closes the link,
// the screen is updated if the match is still in setup, and the match is told last.
void Bluetooth::OnDeviceDisconnected(const std::string& address) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    const bool server = mp->communicationRole == Multiplayer::CommunicationRole::Server;
    // It never joined: nobody in the match or on the screen knew it.
    if (mJoining.Forget(address)) {
        if (server) CallPlugin("hostRemoveConnection", {address});
        return;
    }
    if (server) CallPlugin("hostRemoveConnection", {address});
    if (mp->state == Multiplayer::State::MatchSetup) {
        BluetoothUI* ui = BluetoothUI::Instance();
        if (server) {
            // The screen's list is kept by name, so the participant is looked up here, before the
            // match is told below that it has gone.
            if (MultiplayerParticipant* p = mp->GetParticipant(address)) {
                if (ui) ui->HostRemoveConnectedDevice(p->name);
            } else {
                Error("Bluetooth", "onDeviceDisconnected", "participant-null");
            }
        } else if (ui) {
            // A client in setup that loses its link gives up the whole attempt: the screen's
            // CancelClient also runs this class's CancelClient, which clears Multiplayer.
            ui->CancelClient();
        }
    }
    mp->OnParticipantDisconnected(address);
}

// With no Multiplayer the role is unknown, and the client path is taken.
void Bluetooth::LeaveMatch() {
    Multiplayer* mp = Multiplayer::Instance();
    if (mp && mp->communicationRole == Multiplayer::CommunicationRole::Server)
        CancelHost();
    else
        CancelClient();
}

// Releases nothing here: it reopens the connection screen, whose Show resets the panels. ClearAll
// is the one that lets go of the plugin.
void Bluetooth::Clear() {
    if (BluetoothUI* ui = BluetoothUI::Instance()) ui->Show();
}

void Bluetooth::ClearAll() {
    mJoining.TakeAll();
    mWaitingForBTEnable = false;
    mWaitingForBTDiscoverable = false;
    mWaitingForDiscovery = false;
    mInitialized = false;
    // Must come before the reset below, since CallPlugin does nothing without the object. With
    // mInitialized false, the next BluetoothUI::Show builds a new one.
    CallPlugin("clear");
    mBluetooth.reset();
}

void Bluetooth::OnStateChanged(int state, int) {
    // Stored before anything else, because Show below asks isEnabled(); with the old value it
    // would send another enable request instead of opening the panel.
    mState = state;
    if (state == Adapter::STATE_TURNING_OFF) {
        mWaitingForBTEnable = false;
        Multiplayer* mp = Multiplayer::Instance();
        const bool matchRunning = mp && mp->state == Multiplayer::State::Connected;
        // With neither the screen open nor a match connected, losing the adapter needs no reaction
        // beyond the stored state.
        if (!PanelActive(BluetoothUI::Instance()) && !matchRunning) return;
        // Comes before ClearAll, after which no call would reach the plugin any more.
        if (matchRunning) mp->LeaveMatch();
        ClearAll();
        if (ScreenNavigator* nav = ScreenNavigator::Instance()) nav->ShowMainMenu();
        if (Toasts* toast = Toasts::Instance()) toast->Show("Bluetooth disabled", Toasts::DURATION_LONG);
    } else if (state == Adapter::STATE_ON && mWaitingForBTEnable) {
        if (BluetoothUI* ui = BluetoothUI::Instance()) ui->Show();
        mWaitingForBTEnable = false;
    }
}

// A requested discoverable mode starts hosting, or only hides the hint if the host panel is
// already open. Any other mode while that panel is open brings a prompt back. For example, when
// the 120 seconds run out and the mode falls to connectable, the hint returns; with SCAN_MODE_NONE
// the discoverable panel opens instead.
void Bluetooth::OnScanModeChanged(int scanMode, int) {
    mScanMode = scanMode;
    BluetoothUI* ui = BluetoothUI::Instance();
    if (scanMode == Adapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE && mWaitingForBTDiscoverable) {
        if (ui && ui->isHostPanelActive()) {
            ui->HideHostDiscoverableInfo();
        } else {
            if (ui) {
                ui->ShowHostPanel();
                ui->HideHostDiscoverableInfo();
            }
            // Not repeated when the host panel is open: StartHost would drop the waiting
            // candidates and begin match setup again.
            StartHost();
        }
    } else if (ui && ui->isHostPanelActive() && scanMode != Adapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE) {
        if (scanMode == Adapter::SCAN_MODE_NONE)
            ui->ShowDiscoverablePanel();
        else
            ui->ShowHostDiscoverableInfo();
    }
    // Whatever the mode, one report uses up the request, so a later change cannot start hosting by
    // itself.
    mWaitingForBTDiscoverable = false;
}

void Bluetooth::OnDiscoveryStarted() {
    mIsDiscovering = true;
    if (BluetoothUI* ui = BluetoothUI::Instance()) ui->SetDiscoveryTitle("Searching...");
}

void Bluetooth::OnDiscoveryFinished() {
    mIsDiscovering = false;
    // The flag is cleared on the first finish, so a repeated report changes nothing on screen.
    if (!mWaitingForDiscovery) return;
    mWaitingForDiscovery = false;
    if (BluetoothUI* ui = BluetoothUI::Instance()) {
        ui->SetDiscoveryTitle(mFoundDevices.empty() ? "No device found" : "Search finished");
        ui->EnableScanButton();
    }
}

void Bluetooth::OnDeviceFound(const std::string& address, const std::string& name) {
    // A device reported twice is stored twice and also gets two rows, which keeps row numbers and
    // positions here the same.
    mFoundDevices.emplace_back(address, name);
    if (BluetoothUI* ui = BluetoothUI::Instance()) ui->AddFoundDevice(name);
}

void Bluetooth::OnQueryPairedDevice(const std::string& address, const std::string& name) {
    mPairedDevices.emplace_back(address, name);
    if (BluetoothUI* ui = BluetoothUI::Instance()) ui->AddPairedDevice(name);
}

// Neither the match nor the screen hears of the device yet. Add may return the address of another
// candidate that had to give way, and that link is closed.
void Bluetooth::OnDeviceConnected(const std::string& address, const std::string& name) {
    // It joins the match with its hello (OnMessageReceived).
    if (std::optional<std::string> pushedOut = mJoining.Add(address, name)) CallPlugin("hostRemoveConnection", {*pushedOut});
}

// The client's side of joining: enter match setup, add the host as a participant, show the client
// panel with both names, then send the hello that the host waits for.
void Bluetooth::OnConnectedToHost(const std::string& address, const std::string& name) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    mp->StartMatchSetup();
    mp->OnParticipantConnected(address, name);
    if (BluetoothUI* ui = BluetoothUI::Instance()) {
        ui->HideScanPanel();
        ui->ShowClientPanel();
        ui->ClientAddConnectedDevice("You");
        ui->ClientAddConnectedDevice(name);
    }
    // Reports "myParticipant-null" itself; without one there is nobody to introduce.
    MultiplayerParticipant* me = mp->myParticipant();
    MultiplayerCommunication* mc = MultiplayerCommunication::Instance();
    if (!me || !mc) return;
    // A client's counter starts at 0. "ypi" is the host's address as this device sees it:
    // the host corrects its own id from it when its adapter hides its address.
    mc->SendMessage(address, MultiplayerMessage::TYPE_HELLO_MESSAGE, MultiplayerMessage::Hello(mMyAddress, mMyName, me->colorIndex, 0, address));
}

// mJoining sees the text first and runs this step when a candidate has joined. Only then do the
// match and the host's list learn of the device, under the address and name kept from its
// connection.
void Bluetooth::OnMessageReceived(const std::string& address, const std::string& message) {
    mJoining.Receive(address, message, [](const JoiningPeers::Candidate& joined) {
        if (Multiplayer* mp = Multiplayer::Instance()) mp->OnParticipantConnected(joined.address, joined.name);
        if (BluetoothUI* ui = BluetoothUI::Instance()) ui->HostAddConnectedDevice(joined.name);
    });
}

// The address is not needed: the screen remembers which row was tapped last.
void Bluetooth::OnConnectFailed(const std::string&) {
    if (BluetoothUI* ui = BluetoothUI::Instance()) ui->OnDeviceConnectFailed();
}

void Bluetooth::OnError(const std::string& script, const std::string& method, const std::string& message) {
    if (IsIgnoredPluginError(message)) return;
    Error(script, method, message);
}

}  // namespace quenlit
