// The Bluetooth transport of a networked match (client-server: one device hosts, the
// others join). The radio work is done by the Bluetooth plugin, a Java object driven by
// method name through the Java bridge; its callbacks come back through a proxy. The
// bridge keeps the adapter's state and scan mode, the paired and found devices and the
// local address and name, starts and cancels the host and client roles, carries message
// strings both ways and turns each callback into its effect on the match and the screen.
// It never reads message contents; it only builds the hello a client sends on connecting.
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

class Bluetooth {
public:
    static constexpr const char* PLUGIN_CLASS = "com.korvane.library.bluetooth.Bluetooth";
    static constexpr const char* CALLBACK_INTERFACE = "com.korvane.library.bluetooth.Bluetooth$Callback";
    static constexpr const char* SERVICE_NAME = "Quenlit";

    using Adapter = platform::BluetoothAdapter;
    static constexpr int DISCOVERABLE_SECONDS = 120;

    struct Device {
        Device(std::string address_, std::string name_) : address(std::move(address_)), name(std::move(name_)) {}
        std::string address;
        std::string name;
    };

    // The plugin's callbacks, acting on the World's bridge.
    class Callback : public platform::AndroidJavaProxy {
    public:
        Callback() : AndroidJavaProxy(CALLBACK_INTERFACE) {}
        platform::JavaValue Call(const std::string& method, const std::vector<platform::JavaValue>& args) override;
    };

    static Bluetooth& Instance();

    void Initialize();
    void RequestEnable();
    void RequestDiscoverable();
    void QueryPairedDevices();
    void DiscoverDevices();
    void CancelDiscovery();
    std::string GetPairedDeviceAddress(int index) const;
    std::string GetFoundDeviceAddress(int index) const;
    void StartHost();
    void StopAcceptingNewConnetionsOnHost();
    void CancelHost();
    void StartClient(const std::string& address);
    void CancelClient();
    void SendMessageToAll(const std::string& message);
    void SendMessage(const std::string& address, const std::string& message);
    void SendMessage(const std::vector<std::string>& addresses, const std::string& message);
    bool DoNeedLocationPermission();
    void RequestLocationPermission();
    void OnDeviceDisconnected(const std::string& address);
    void LeaveMatch();
    void Clear();
    void ClearAll();

    // Callbacks (the proxy forwards here).
    void OnStateChanged(int state, int previousState);
    void OnScanModeChanged(int scanMode, int previousScanMode);
    void OnDiscoveryStarted();
    void OnDiscoveryFinished();
    void OnDeviceFound(const std::string& address, const std::string& name);
    void OnQueryPairedDevice(const std::string& address, const std::string& name);
    void OnDeviceConnected(const std::string& address, const std::string& name);
    void OnConnectedToHost(const std::string& address, const std::string& name);
    void OnMessageReceived(const std::string& address, const std::string& message);
    void OnConnectFailed(const std::string& address);
    void OnError(const std::string& script, const std::string& method, const std::string& message);

    bool isInitialized() const { return mInitialized; }
    bool isAvailable() const { return mIsAvailable; }
    bool isEnabled() const { return mState == Adapter::STATE_ON; }
    bool isConnectable() const { return mScanMode == Adapter::SCAN_MODE_CONNECTABLE || mScanMode == Adapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE; }
    bool isDiscoverable() const { return mScanMode == Adapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE; }
    bool isDiscovering() const { return mIsDiscovering; }
    int state() const { return mState; }
    int scanMode() const { return mScanMode; }
    const std::string& myAddress() const { return mMyAddress; }
    const std::string& myName() const { return mMyName; }
    const std::vector<Device>& pairedDevices() const { return mPairedDevices; }
    const std::vector<Device>& foundDevices() const { return mFoundDevices; }
    bool waitingForBTEnable() const { return mWaitingForBTEnable; }
    bool waitingForBTDiscoverable() const { return mWaitingForBTDiscoverable; }
    bool waitingForDiscovery() const { return mWaitingForDiscovery; }

    // The service UUID all our devices share (a setting; this is its default).
    static constexpr const char* DEFAULT_SERVICE_UUID = "6f5c2a4e-3b1d-4e8a-9c70-51a2d3e4b5c6";

private:
    // Calls a plugin method; a Java exception from it is reported, never thrown.
    platform::JavaValue CallPlugin(const std::string& method, const std::vector<platform::JavaValue>& args = {});
    // Drops the devices that connected to this host but never said hello.
    void DropCandidates();

    std::unique_ptr<platform::AndroidJavaObject> mBluetooth;
    std::vector<Device> mPairedDevices;
    std::vector<Device> mFoundDevices;
    bool mWaitingForBTEnable = false;
    bool mWaitingForBTDiscoverable = false;
    bool mWaitingForDiscovery = false;
    bool mInitialized = false;
    bool mIsAvailable = false;
    int mState = 0;
    int mScanMode = 0;
    bool mIsDiscovering = false;
    std::string mMyAddress;
    std::string mMyName;
    // Connected to this host, not yet joined (see JoiningPeers).
    JoiningPeers mJoining;
};

}  // namespace quenlit
