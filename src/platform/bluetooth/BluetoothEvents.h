// The reports of a Bluetooth backend on their way to the plugin's callback proxy. Any
// thread may report; the plugin hands the reports, in order, to the proxy on the main
// thread of its World. Once closed (the plugin cleared or gone) reports are dropped, so
// nothing reaches a bridge that no longer holds the plugin.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/JavaValue.h"

namespace quenlit::platform {

class BluetoothEvents {
public:
    struct Event {
        std::string method;
        std::vector<JavaValue> args;
    };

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

    void Push(std::string method, std::vector<JavaValue> args);
    // The reports so far, oldest first; the queue is then empty.
    std::vector<Event> Take();
    void Close();
    bool closed() const;

private:
    mutable std::mutex mMutex;
    std::vector<Event> mEvents;
    bool mClosed = false;
};

}  // namespace quenlit::platform
