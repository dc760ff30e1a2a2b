// The reports of a Bluetooth backend on their way to the plugin's callback proxy, by the
// Bluetooth callback names (the queue itself is the one all plugin stand-ins share).
#pragma once

#include <string>
#include <vector>

#include "platform/net/PluginEvents.h"

namespace quenlit::platform {

// Turns each typed report into a method name and an argument list and hands both to Push, which
// comes from the base class. The name strings and the order of the arguments are the contract with
// whoever receives the callbacks. The compiler checks neither: a misspelt name or two swapped
// strings, such as address and name, would still build.
class BluetoothEvents : public PluginEvents {
public:
    // In the change reports the new value goes first and the previous one second: switching on
    // ends with StateChanged(12, 11), which pushes "onStateChanged" with 12, 11.
    void StateChanged(int state, int previousState) { Push("onStateChanged", {state, previousState}); }
    void ScanModeChanged(int scanMode, int previousScanMode) { Push("onScanModeChanged", {scanMode, previousScanMode}); }
    void ConnectionStateChanged(int state, int previousState) { Push("onConnectionStateChanged", {state, previousState}); }
    void DiscoveryStarted() { Push("onDiscoveryStarted", {}); }
    void DiscoveryFinished() { Push("onDiscoveryFinished", {}); }
    void DeviceFound(const std::string& address, const std::string& name) { Push("onDeviceFound", {address, name}); }
    void QueryPairedDevice(const std::string& address, const std::string& name) { Push("onQueryPairedDevice", {address, name}); }
    void DeviceConnected(const std::string& address, const std::string& name) { Push("onDeviceConnected", {address, name}); }
    void DeviceDisconnected(const std::string& address) { Push("onDeviceDisconnected", {address}); }
    void ConnectedToHost(const std::string& address, const std::string& name) { Push("onConnectedToHost", {address, name}); }
    void MessageReceived(const std::string& address, const std::string& message) { Push("onMessageReceived", {address, message}); }
    void ConnectFailed(const std::string& address) { Push("onConnectFailed", {address}); }
    void Error(const std::string& script, const std::string& method, const std::string& message) { Push("onError", {script, method, message}); }
};

}  // namespace quenlit::platform
