/*
 * Drives the Wi-Fi Direct plugin and applies its reports to the match and the screen. Requests go
 * out by method name through CallPlugin; reports come in through Callback::Call, which checks and
 * logs them and picks the handler. A host goes through Initialize, CreateGroup, OnGroupFormed,
 * StartHost and OnPeerConnected, and takes a device into the match in OnMessageReceived. On a
 * joining device OnGroupFormed leads to StartClient, and OnConnectedToHost sends the hello.
 * mGroupFormed, the waiting flags and mJoining carry the state from one report to the next.
 */
#include "connectivity/WifiP2p.h"

#include <cstdlib>

#include "connectivity/PluginLog.h"
#include "connectivity/WifiP2pUI.h"
#include "engine/GameObject.h"
#include "engine/ParseInt.h"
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

// Plugin failures that only say a link went away or a peer did not answer; the
// disconnect handling and the connect-failed report cover them.
bool IsIgnoredPluginError(const std::string& message) {
    // Matches parts of the text and minds the case: "connect failed: ETIMEDOUT" is ignored,
    // "Socket Closed" is not.
    for (const char* text : {"closed", "ECONNREFUSED", "ETIMEDOUT", "Broken pipe", "timed out"})
        if (message.find(text) != std::string::npos) return true;
    return false;
}

// A missing screen, or one without a panel, counts as not active.
bool PanelActive(WifiP2pUI* ui) { return ui && ui->panel && ui->panel->activeInHierarchy(); }

// The argument types of each callback ('i' int, 'b' boolean, 's' String): our values do
// not say whether a 0 was an int or a false, so the log and the dispatch go by these.
struct Signature {
    const char* method;
    // One letter per argument, so the length is the argument count; an empty string means none.
    const char* kinds;
};
// "onInitialized" stands twice because it is accepted with and without the support flag; the
// argument count tells the two apart.
constexpr Signature kCallbacks[] = {
    {"onInitialized", "i"},       {"onInitialized", "ib"},     {"onWifiStateChanged", "ii"},
    {"onStateChanged", "i"},      {"onConnectionChanged", "bb"}, {"onPeersChanged", ""},
    {"onThisDeviceChanged", "issb"}, {"onDiscoveryChanged", "i"}, {"onDeviceFound", "ss"},
    {"onGroupFormed", "bs"},      {"onPeerConnected", "s"},    {"onPeerDisconnected", "s"},
    {"onConnectedToHost", "ss"},  {"onMessageReceived", "ss"}, {"onConnectFailed", "s"},
    {"onFailure", "si"},          {"onError", "sss"},
};

// Name and count must both fit: "onError" with three arguments gives "sss", with two it gives
// nullptr.
const char* KindsOf(const std::string& method, std::size_t count) {
    for (const Signature& s : kCallbacks)
        if (method == s.method && std::char_traits<char>::length(s.kinds) == count) return s.kinds;
    return nullptr;
}

}  // namespace

WifiP2p& WifiP2p::Instance() { return engine::World::Current().Local<WifiP2p>(); }

int WifiP2p::Port() {
    const std::string text = Config::Get(Config::WIFI_PORT);
    // Settings are checked at start; one that is still no port number leaves the standard one.
    return engine::ParseInt<int>(text, 1, 65535).value_or(PORT);
}

JavaValue WifiP2p::Callback::Call(const std::string& method, const std::vector<JavaValue>& args) {
    // The log and Instance both go through the current World, so a report that comes without one
    // is dropped before either.
    if (!engine::World::CurrentOrNull()) return {};
    const char* kinds = KindsOf(method, args.size());
    // An unknown name, or a known one with the wrong number of arguments, is answered with a Java
    // error and reaches no handler. Past this check the count fits the name, which is why the
    // lambdas below index args without a test.
    if (!kinds) {
        platform::JavaBridge::Throw(std::string("java.lang.NoSuchMethodError: ") + CALLBACK_INTERFACE + "." + method);
        return {};
    }
    // Every plugin report but the messages (the layer logs those) shows in the log, so
    // scripts can wait for "onGroupFormed" or "onPeerConnected".
    if (method != "onMessageReceived") LogPluginCallback("wifi", method, args);
    WifiP2p& w = WifiP2p::Instance();
    auto s = [&](std::size_t i) { return args[i].AsString(); };
    auto n = [&](std::size_t i) { return args[i].AsInt(); };
    auto b = [&](std::size_t i) { return args[i].AsBool(); };
    const std::size_t count = args.size();
    // KindsOf lets this name through with one or two arguments only, so the next branch can count
    // on two.
    if (method == "onInitialized" && count == 1) w.OnInitialized(n(0));
    else if (method == "onInitialized") w.OnInitialized(n(0), b(1));
    else if (method == "onWifiStateChanged") w.OnWifiStateChanged(n(0), n(1));
    else if (method == "onStateChanged") w.OnStateChanged(n(0));
    else if (method == "onConnectionChanged") {
        // The bridge has no use for the connection state.
    } else if (method == "onPeersChanged") w.OnPeersChanged();
    else if (method == "onThisDeviceChanged") w.OnThisDeviceChanged(n(0), s(1), s(2), b(3));
    else if (method == "onDiscoveryChanged") w.OnDiscoveryChanged(n(0));
    else if (method == "onDeviceFound") w.OnDeviceFound(s(0), s(1));
    else if (method == "onGroupFormed") w.OnGroupFormed(b(0), s(1));
    else if (method == "onPeerConnected") w.OnPeerConnected(s(0));
    else if (method == "onPeerDisconnected") w.OnPeerDisconnected(s(0));
    else if (method == "onConnectedToHost") w.OnConnectedToHost(s(0), s(1));
    else if (method == "onMessageReceived") w.OnMessageReceived(s(0), s(1));
    else if (method == "onConnectFailed") w.OnConnectFailed(s(0));
    else if (method == "onFailure") w.OnFailure(s(0), n(1));
    else if (method == "onError") w.OnError(s(0), s(1), s(2));
    return {};
}

// The one place that calls into the plugin object. A Java exception is cleared, reported and
// answered with an empty value, so callers go on as if the plugin had said nothing.
JavaValue WifiP2p::CallPlugin(const std::string& method, const std::vector<JavaValue>& args) {
    // Released or never made: there is nothing left to stop or to tell.
    if (!mWifi || mWifi->isNull()) return {};
    JavaValue result = mWifi->CallWith(method, args);
    if (platform::JavaBridge::ExceptionCheck()) {
        Error("WifiP2p", method, "exception-" + platform::JavaBridge::ExceptionClear());
        return {};
    }
    return result;
}

// mInitialized goes up even if the plugin cannot be made; the screen's Show then does not try
// again until ClearAll has lowered it.
void WifiP2p::Initialize() {
    mInitialized = true;
    // The state is reset before the plugin starts, so that nothing it reports during "initialize"
    // is overwritten.
    mFoundDevices.clear();
    mWifiState = Wifi::WIFI_STATE_DISABLED;
    mP2pSupported = false;
    mDiscoveryState = P2p::WIFI_P2P_DISCOVERY_STOPPED;
    mGroupFormed = false;
    mWifiProblemsCount = 0;

    mWifi = std::make_unique<platform::AndroidJavaObject>(PLUGIN_CLASS);
    JavaValue activity = platform::AndroidJavaClass(platform::AndroidActivity::HOST_CLASS_NAME).GetStatic("currentActivity");
    // One check covers both Java steps above, making the plugin object and reading the activity.
    if (platform::JavaBridge::ExceptionCheck()) {
        // Without the plugin this device has no Wi-Fi Direct to offer.
        Error("WifiP2p", "Initialize", "exception-" + platform::JavaBridge::ExceptionClear());
        // With no object held, CallPlugin returns at its first test, so the other methods can
        // still be called and simply ask nothing of the radio.
        mWifi.reset();
        return;
    }
    // The proxy keeps no pointer to this bridge; it looks up the current World's bridge at each
    // call.
    JavaValue::ObjectRef callback = std::make_shared<Callback>();
    CallPlugin("initialize", {activity, JavaValue(callback)});
}

// While the flag is up, a report of WIFI_STATE_DISABLED does not throw the player back to the main
// menu. WIFI_STATE_ENABLED lowers it and hides the info panel.
void WifiP2p::EnableWifi() {
    mWaitingForEnable = true;
    CallPlugin("enableWifi");
}

// The screen empties its own list before it calls this. Both must start empty together, because a
// clicked entry is looked up here by its position.
void WifiP2p::DiscoverDevices() {
    mWaitingForDiscovery = true;
    mFoundDevices.clear();
    CallPlugin("discoverPeers");
}

// With the flag down, a discovery report that still follows updates mDiscoveryState but leaves the
// title and the scan button alone.
void WifiP2p::CancelDiscovery() {
    mWaitingForDiscovery = false;
    CallPlugin("stopDiscovery");
}

// Devices are told apart by address, so two with the same name both stay in the list.
bool WifiP2p::DeviceAlreadyAdded(const std::string& address) const {
    for (const Device& d : mFoundDevices)
        if (d.address == address) return true;
    return false;
}

// The screen passes only positions of entries it shows; anything else finds no device.
std::string WifiP2p::GetFoundDeviceAddress(int index) const {
    // With two devices found, 0 and 1 give an address, while -1 and 2 give an empty string.
    return index >= 0 && static_cast<std::size_t>(index) < mFoundDevices.size() ? mFoundDevices[index].address : std::string();
}

void WifiP2p::Connect(const std::string& address) { CallPlugin("connect", {address}); }
void WifiP2p::CreateGroup() { CallPlugin("createGroup"); }
void WifiP2p::RemoveGroup() { CallPlugin("removeGroup"); }

void WifiP2p::StartHost() {
    // Technology and role are set before the server starts, since later reports, such as a lost
    // peer, are handled by role.
    Multiplayer* mp = Multiplayer::Instance();
    if (mp) {
        mp->technology = Multiplayer::Technology::Wifi;
        mp->communicationRole = Multiplayer::CommunicationRole::Server;
    }
    // Candidates left from an earlier hosting must not mix with those of the new server.
    DropCandidates();
    CallPlugin("startHost", {Port()});
    if (mp) mp->StartMatchSetup();
}

void WifiP2p::StopAcceptingNewConnetionsOnHost() {
    // New connections are stopped before the drop; the other way round, a device could slip in
    // between and stay a candidate during the match.
    CallPlugin("stopAcceptingNewConnectionsOnHost");
    // A device that has not said hello by the start is not in the match.
    DropCandidates();
}

void WifiP2p::DropCandidates() {
    for (const JoiningPeers::Candidate& c : mJoining.TakeAll()) HostRemoveConnection(c.address);
}
void WifiP2p::HostRemoveConnection(const std::string& address) { CallPlugin("hostRemoveConnection", {address}); }

// The port is this device's own setting, as it is on the host, so both devices must be set alike
// to meet.
void WifiP2p::StartClient(const std::string& address) {
    if (Multiplayer* mp = Multiplayer::Instance()) {
        mp->technology = Multiplayer::Technology::Wifi;
        mp->communicationRole = Multiplayer::CommunicationRole::Client;
    }
    CallPlugin("startClient", {address, Port()});
}

// Gives up the link but keeps the plugin object, so a new group or search can follow without
// another Initialize.
void WifiP2p::Disconnect() {
    mJoining.TakeAll();
    // Lets the next OnGroupFormed count again and OnThisDeviceChanged update the own name and
    // address.
    mGroupFormed = false;
    CallPlugin("disconnect");
    if (Multiplayer* mp = Multiplayer::Instance()) mp->Clear();
}

void WifiP2p::CancelConnect() { CallPlugin("cancelConnect"); }
void WifiP2p::SendMessageToAll(const std::string& message) { CallPlugin("sendMessageToAll", {message}); }

void WifiP2p::SendMessage(const std::string& address, const std::string& message) {
    // The plugin's "sendMessage" is given an array in both overloads, so a single address travels
    // as an array of one.
    CallPlugin("sendMessage", {JavaValue::StringArray{address}, message});
}

void WifiP2p::SendMessage(const std::vector<std::string>& addresses, const std::string& message) {
    CallPlugin("sendMessage", {JavaValue::StringArray(addresses), message});
}

// The flag marks the coming WIFI_STATE_DISABLED as part of the restart, and OnWifiStateChanged
// lowers it once Wi-Fi is back. The count starts over, so three more problems bring the offer
// again.
void WifiP2p::RestartWifi() {
    mWaitForWifiRestart = true;
    mWifiProblemsCount = 0;
    mGroupFormed = false;
    CallPlugin("restartWifi");
}

// Reached from the plugin's report and, through the transport, for a peer that fell silent or said
// bye. What follows depends on whether the peer had joined, on this device's role and on the match
// state.
void WifiP2p::OnPeerDisconnected(const std::string& address) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    const bool server = mp->communicationRole == Multiplayer::CommunicationRole::Server;
    // It never joined: nobody in the match or on the screen knew it.
    if (mJoining.Forget(address)) {
        if (server) HostRemoveConnection(address);
        return;
    }
    // A peer that is silent or said bye may still be connected in the plugin, so the host removes
    // the connection here as well.
    if (server) HostRemoveConnection(address);
    // During setup the host takes one entry off its list, looking up the name before the match is
    // told of the loss. A client has lost its host, so its whole panel is cancelled.
    if (mp->state == Multiplayer::State::MatchSetup) {
        WifiP2pUI* ui = WifiP2pUI::Instance();
        if (server) {
            if (MultiplayerParticipant* p = mp->GetParticipant(address)) {
                if (ui) ui->HostRemoveConnectedDevice(p->name);
            } else {
                Error("WifiP2p", "onPeerDisconnected", "participant-null");
            }
        } else if (ui) {
            ui->CancelClient();
        }
    }
    mp->OnParticipantDisconnected(address);
}

void WifiP2p::OnPauseStatusChanged(bool pauseStatus) {
    if (!mInitialized) return;
    CallPlugin(pauseStatus ? "onPause" : "onResume");
}

void WifiP2p::LeaveMatch() { Disconnect(); }

// Ends no connection: it brings the connection screen back, and Show resets the panels.
void WifiP2p::Clear() {
    if (WifiP2pUI* ui = WifiP2pUI::Instance()) ui->Show();
}

// Lets go of the plugin for good; the next Show finds mInitialized false and makes a new one.
// "clear" must be sent before the reset, as CallPlugin does nothing without the object.
void WifiP2p::ClearAll() {
    mJoining.TakeAll();
    mInitialized = false;
    mWaitingForEnable = false;
    mWaitingForDiscovery = false;
    mGroupFormed = false;
    CallPlugin("clear");
    mWifi.reset();
}

// Any state but enabled, even one already enabling, leads to an enable request. The info panel
// then stays up until WIFI_STATE_ENABLED is reported.
void WifiP2p::OnInitialized(int wifiState) {
    mWifiState = wifiState;
    if (wifiState == Wifi::WIFI_STATE_ENABLED) return;
    EnableWifi();
    if (WifiP2pUI* ui = WifiP2pUI::Instance()) ui->ShowInfoPanel("Wi-Fi is enabling...");
}

void WifiP2p::OnInitialized(int wifiState, bool p2pSupported) {
    mP2pSupported = p2pSupported;
    OnInitialized(wifiState);
}

void WifiP2p::OnWifiStateChanged(int state, int) {
    mWifiState = state;
    WifiP2pUI* ui = WifiP2pUI::Instance();
    switch (state) {
        case Wifi::WIFI_STATE_DISABLING:
            // Switching off ends the wait for enabling, so the WIFI_STATE_DISABLED that follows
            // counts as a real loss unless a restart is under way.
            mWaitingForEnable = false;
            break;
        case Wifi::WIFI_STATE_DISABLED: {
            // During a restart or an enable request, disabled is only a stage on the way to
            // enabled.
            if (mWaitForWifiRestart || mWaitingForEnable) break;
            Multiplayer* mp = Multiplayer::Instance();
            const bool matchRunning = mp && mp->state == Multiplayer::State::Connected;
            // With neither the connection screen showing nor a match running, the player is not
            // disturbed.
            if (!PanelActive(ui) && !matchRunning) break;
            // The match is left while the plugin object still exists; ClearAll then releases it.
            if (matchRunning) mp->LeaveMatch();
            ClearAll();
            if (ScreenNavigator* nav = ScreenNavigator::Instance()) nav->ShowMainMenu();
            if (Toasts* toast = Toasts::Instance()) toast->Show("Wi-Fi disabled", Toasts::DURATION_LONG);
            break;
        }
        case Wifi::WIFI_STATE_ENABLING:
            if (mWaitForWifiRestart && ui) ui->ShowInfoPanel("Wi-Fi is enabling...");
            break;
        case Wifi::WIFI_STATE_ENABLED:
            if (mWaitForWifiRestart) {
                mWaitForWifiRestart = false;
                if (ui) ui->HideInfoPanel();
            }
            if (mWaitingForEnable) {
                if (ui) ui->HideInfoPanel();
                mWaitingForEnable = false;
            }
            break;
        default:
            break;
    }
}

// An enabled report does not raise mP2pSupported; in this class only the two-argument
// OnInitialized does.
void WifiP2p::OnStateChanged(int state) {
    if (state == P2p::WIFI_P2P_STATE_ENABLED) return;
    if (state == P2p::WIFI_P2P_STATE_DISABLED) {
        mP2pSupported = false;
        return;
    }
    Error("WifiP2p", "onStateChanged", "unknown-state");
}

void WifiP2p::OnPeersChanged() {
    Multiplayer* mp = Multiplayer::Instance();
    MultiplayerCommunication* mc = MultiplayerCommunication::Instance();
    if (!mp || !mc) return;
    // The report does not say which peer changed, so a ping round has to find out whether a
    // participant is gone.
    if (mp->connectedParticipantsCount() > 0 && !mp->isHostConnectionInfoPanelActive()) mc->StartPingConnectionCheck();
}

void WifiP2p::OnThisDeviceChanged(int, const std::string& name, const std::string& address, bool) {
    // Once a group stands, this device's identity in the match is fixed.
    if (mGroupFormed) return;
    mMyName = name;
    mMyAddress = address;
}

void WifiP2p::OnDiscoveryChanged(int discoveryState) {
    mDiscoveryState = discoveryState;
    WifiP2pUI* ui = WifiP2pUI::Instance();
    // Without a search being waited for, only the stored state changes. During one, a start sets
    // the title, and any other state ends the search and gives the scan button back.
    if (discoveryState == P2p::WIFI_P2P_DISCOVERY_STARTED && mWaitingForDiscovery) {
        if (ui) ui->SetDiscoveryTitle("Searching...");
    } else if (mWaitingForDiscovery) {
        mWaitingForDiscovery = false;
        if (ui) {
            ui->SetDiscoveryTitle(mFoundDevices.empty() ? "No device found" : "Search finished");
            ui->EnableScanButton();
        }
    }
}

// The duplicate test comes before both additions, so the list here and the entries on the screen
// keep the same order and length.
void WifiP2p::OnDeviceFound(const std::string& address, const std::string& name) {
    if (DeviceAlreadyAdded(address)) return;
    mFoundDevices.emplace_back(address, name);
    if (WifiP2pUI* ui = WifiP2pUI::Instance()) ui->AddFoundDevice(name);
}

void WifiP2p::OnGroupFormed(bool isGroupOwner, const std::string& hostAddress) {
    // The plugin may report one negotiation more than once; only the first counts.
    if (mGroupFormed) return;
    // Stays up until Disconnect, RestartWifi, ClearAll, Initialize or a failed "createGroup"
    // lowers it.
    mGroupFormed = true;
    if (isGroupOwner) {
        // The group owner is the host, so the host address is its own; OnThisDeviceChanged leaves
        // it alone while the group stands.
        mMyAddress = hostAddress;
        StartHost();
        if (WifiP2pUI* ui = WifiP2pUI::Instance()) ui->HostSetWaitingForPlayers();
    } else {
        StartClient(hostAddress);
    }
}

// Adding a candidate can push another one out. The connection of that one is removed too, so the
// plugin does not keep a device that mJoining has dropped.
void WifiP2p::OnPeerConnected(const std::string& address) {
    // It joins the match with its hello (OnMessageReceived).
    if (std::optional<std::string> pushedOut = mJoining.Add(address, address)) HostRemoveConnection(*pushedOut);
}

void WifiP2p::OnConnectedToHost(const std::string& hostAddress, const std::string& localAddress) {
    // Stored first, because the hello at the end carries it.
    mMyAddress = localAddress;
    CancelDiscovery();
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    mp->StartMatchSetup();
    // The host is known by its address alone at this point, so the address serves as both id and
    // name.
    mp->OnParticipantConnected(hostAddress, hostAddress);
    if (WifiP2pUI* ui = WifiP2pUI::Instance()) {
        ui->HideScanPanel();
        ui->ShowClientPanel();
        ui->ClientAddConnectedDevice("You");
        ui->ClientAddConnectedDevice(hostAddress);
    }
    // Reports "myParticipant-null" itself; without one there is nobody to introduce.
    MultiplayerParticipant* me = mp->myParticipant();
    // The hello is what gets this device into the match: until then the host holds it only as a
    // candidate in mJoining.
    MultiplayerCommunication* mc = MultiplayerCommunication::Instance();
    if (!me || !mc) return;
    // A client's counter starts at 0.
    mc->SendMessage(hostAddress, MultiplayerMessage::TYPE_HELLO_MESSAGE, MultiplayerMessage::Hello(mMyAddress, mMyName, me->colorIndex, 0, hostAddress));
}

// The function handed to mJoining runs for a device that joins, and enters it in the match first
// and then in the host's list.
void WifiP2p::OnMessageReceived(const std::string& address, const std::string& message) {
    mJoining.Receive(address, message, [](const JoiningPeers::Candidate& joined) {
        // The address stands as the name until the layer reads the hello's.
        if (Multiplayer* mp = Multiplayer::Instance()) mp->OnParticipantConnected(joined.address, joined.address);
        if (WifiP2pUI* ui = WifiP2pUI::Instance()) ui->HostAddConnectedDevice(joined.address);
    });
}

// The address is not needed, as the screen remembers which entry was clicked last.
void WifiP2p::OnConnectFailed(const std::string&) {
    if (WifiP2pUI* ui = WifiP2pUI::Instance()) ui->OnDeviceConnectFailed();
}

// The action is the name of the plugin method that failed. One not listed here still brings the
// toast and counts as a problem.
void WifiP2p::OnFailure(const std::string& action, int reason) {
    WifiP2pUI* ui = WifiP2pUI::Instance();
    if (action == "discoverPeers") {
        if (ui) ui->HideScanPanel();
    } else if (action == "connect") {
        if (ui) ui->OnDeviceConnectFailed();
    } else if (action == "createGroup") {
        // Lowered so that the group formed by the next try is not taken for a repeat.
        mGroupFormed = false;
        if (ui) ui->HideHostPanel();
    }
    const char* text = reason == P2p::BUSY              ? "Wi-Fi Direct is busy"
                       : reason == P2p::P2P_UNSUPPORTED ? "Wi-Fi Direct not supported"
                                                        : "Wi-Fi Direct internal error";
    if (Toasts* toast = Toasts::Instance()) toast->Show(text, Toasts::DURATION_SHORT);
    CountProblem();
}

void WifiP2p::OnError(const std::string& script, const std::string& method, const std::string& message) {
    // Ignored errors do not count either, so a peer that goes away does not bring the restart
    // offer closer.
    if (IsIgnoredPluginError(message)) return;
    Error(script, method, message);
    CountProblem();
}

// With a limit of 3, the third problem shows the panel and the fourth, making the count 4, does
// not. Initialize and RestartWifi set it back to 0.
void WifiP2p::CountProblem() {
    // Only the problem that reaches the limit offers the restart; later ones wait for it.
    if (++mWifiProblemsCount == PROBLEMS_BEFORE_RESTART_OFFER)
        if (WifiP2pUI* ui = WifiP2pUI::Instance()) ui->ShowProblemPanel();
}

}  // namespace quenlit
