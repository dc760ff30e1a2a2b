// The Wi-Fi Direct transport of a networked match (client-server: the group owner hosts,
// the others join). The radio work is done by the Wi-Fi Direct plugin, a Java object
// driven by method name through the Java bridge; its callbacks come back through a proxy.
// The bridge keeps the Wi-Fi and discovery states, whether a group stands, the local
// address and name and the found peers; counts problems and offers a Wi-Fi restart after
// the third; carries message strings both ways; and turns each callback into its effect
// on the match and the screen. It builds only the hello a client sends on connecting.
// One per World, made on first use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "connectivity/JoiningPeers.h"
#include "platform/AndroidCodes.h"
#include "platform/AndroidJavaObject.h"
#include "platform/AndroidJavaProxy.h"

namespace quenlit {

class WifiP2p {
public:
    static constexpr const char* PLUGIN_CLASS = "com.korvane.library.wifip2p.WifiP2p";
    static constexpr const char* CALLBACK_INTERFACE = "com.korvane.library.wifip2p.WifiP2p$Callback";
    // The port of the match connection; a setting ("wifi-port") so that tests on one
    // machine can pick free ports. This is its default.
    static constexpr int PORT = 28363;

    using Wifi = platform::WifiManager;
    using P2p = platform::WifiP2pManager;
    static constexpr int PROBLEMS_BEFORE_RESTART_OFFER = 3;

    struct Device {
        Device(std::string address_, std::string name_) : address(std::move(address_)), name(std::move(name_)) {}
        std::string address;
        std::string name;
    };

    class Callback : public platform::AndroidJavaProxy {
    public:
        Callback() : AndroidJavaProxy(CALLBACK_INTERFACE) {}
        platform::JavaValue Call(const std::string& method, const std::vector<platform::JavaValue>& args) override;
    };

    static WifiP2p& Instance();
    // The configured port of the match connection.
    static int Port();

    void Initialize();
    void EnableWifi();
    void DiscoverDevices();
    void CancelDiscovery();
    bool DeviceAlreadyAdded(const std::string& address) const;
    std::string GetFoundDeviceAddress(int index) const;
    void Connect(const std::string& address);
    void CreateGroup();
    void RemoveGroup();
    void StartHost();
    void StopAcceptingNewConnetionsOnHost();
    void HostRemoveConnection(const std::string& address);
    void StartClient(const std::string& address);
    void Disconnect();
    void CancelConnect();
    void SendMessageToAll(const std::string& message);
    void SendMessage(const std::string& address, const std::string& message);
    void SendMessage(const std::vector<std::string>& addresses, const std::string& message);
    void RestartWifi();
    void OnPeerDisconnected(const std::string& address);
    void OnPauseStatusChanged(bool pauseStatus);
    void LeaveMatch();
    void Clear();
    void ClearAll();

    // Callbacks (the proxy forwards here).
    void OnInitialized(int wifiState);
    void OnInitialized(int wifiState, bool p2pSupported);
    void OnWifiStateChanged(int state, int previousState);
    void OnStateChanged(int state);
    void OnPeersChanged();
    void OnThisDeviceChanged(int status, const std::string& name, const std::string& address, bool isGroupOwner);
    void OnDiscoveryChanged(int discoveryState);
    void OnDeviceFound(const std::string& address, const std::string& name);
    void OnGroupFormed(bool isGroupOwner, const std::string& hostAddress);
    void OnPeerConnected(const std::string& address);
    void OnConnectedToHost(const std::string& hostAddress, const std::string& localAddress);
    void OnMessageReceived(const std::string& address, const std::string& message);
    void OnConnectFailed(const std::string& address);
    void OnFailure(const std::string& action, int reason);
    void OnError(const std::string& script, const std::string& method, const std::string& message);

    bool isInitialized() const { return mInitialized; }
    bool p2pSupported() const { return mP2pSupported; }
    bool isEnabled() const { return mWifiState == Wifi::WIFI_STATE_ENABLED; }
    bool isDiscovering() const { return mDiscoveryState == P2p::WIFI_P2P_DISCOVERY_STARTED; }
    const std::string& myAddress() const { return mMyAddress; }
    const std::string& myName() const { return mMyName; }
    int wifiState() const { return mWifiState; }
    bool groupFormed() const { return mGroupFormed; }
    int wifiProblemsCount() const { return mWifiProblemsCount; }
    bool waitingForEnable() const { return mWaitingForEnable; }
    bool waitingForDiscovery() const { return mWaitingForDiscovery; }
    bool waitForWifiRestart() const { return mWaitForWifiRestart; }
    const std::vector<Device>& foundDevices() const { return mFoundDevices; }

private:
    platform::JavaValue CallPlugin(const std::string& method, const std::vector<platform::JavaValue>& args = {});
    void CountProblem();
    // Drops the devices that connected to this host but never said hello.
    void DropCandidates();

    std::unique_ptr<platform::AndroidJavaObject> mWifi;
    std::vector<Device> mFoundDevices;
    bool mWaitingForEnable = false;
    bool mWaitingForDiscovery = false;
    bool mInitialized = false;
    int mWifiState = Wifi::WIFI_STATE_DISABLED;
    bool mP2pSupported = false;
    int mDiscoveryState = P2p::WIFI_P2P_DISCOVERY_STOPPED;
    bool mGroupFormed = false;
    std::string mMyAddress;
    std::string mMyName;
    int mWifiProblemsCount = 0;
    bool mWaitForWifiRestart = false;
    // Connected to this host, not yet joined (see JoiningPeers).
    JoiningPeers mJoining;
};

}  // namespace quenlit
