// The reports of the Wi-Fi Direct stand-in on their way to the plugin's callback proxy, by
// the Wi-Fi Direct callback names (the queue is the one all plugin stand-ins share).
#pragma once

#include <string>

#include "platform/net/PluginEvents.h"

namespace quenlit::platform {

// Each method packs one report into a callback name and a list of values for Push. The name is
// plain text and the values go by position, so a typo or a swap of two values of the same type
// still compiles; check both against the plugin's callback before changing a line.
class WifiP2pEvents : public PluginEvents {
public:
    void Initialized(int wifiState, bool p2pSupported) { Push("onInitialized", {wifiState, p2pSupported}); }
    // The new state goes first and the one before it second; both are ints, so a swapped call
    // compiles.
    void WifiStateChanged(int state, int previousState) { Push("onWifiStateChanged", {state, previousState}); }
    void PeersChanged() { Push("onPeersChanged", {}); }
    // Here the name precedes the address, while DeviceFound sends the address first; both are
    // strings, so keep each order as it is.
    void ThisDeviceChanged(int status, const std::string& name, const std::string& address, bool isGroupOwner) {
        Push("onThisDeviceChanged", {status, name, address, isGroupOwner});
    }
    void DiscoveryChanged(int state) { Push("onDiscoveryChanged", {state}); }
    void DeviceFound(const std::string& address, const std::string& name) { Push("onDeviceFound", {address, name}); }
    void GroupFormed(bool isGroupOwner, const std::string& hostAddress) { Push("onGroupFormed", {isGroupOwner, hostAddress}); }
    void PeerConnected(const std::string& address) { Push("onPeerConnected", {address}); }
    void PeerDisconnected(const std::string& address) { Push("onPeerDisconnected", {address}); }
    void ConnectedToHost(const std::string& hostAddress, const std::string& localAddress) { Push("onConnectedToHost", {hostAddress, localAddress}); }
    void MessageReceived(const std::string& address, const std::string& message) { Push("onMessageReceived", {address, message}); }
    void ConnectFailed(const std::string& address) { Push("onConnectFailed", {address}); }
    void Failure(const std::string& action, int reason) { Push("onFailure", {action, reason}); }
    void Error(const std::string& script, const std::string& method, const std::string& message) { Push("onError", {script, method, message}); }
};

}  // namespace quenlit::platform
