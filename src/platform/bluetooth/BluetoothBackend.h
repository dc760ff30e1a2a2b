// What does the radio work behind the Bluetooth plugin: a simulated radio in tests, local
// sockets between games on one machine, or (on a phone) the real adapter. The plugin
// checks arguments and the call order; a backend only does the work. Calls come from the
// main thread and return at once; outcomes are reported later through the events handed
// to Initialize, from whatever thread the backend works on.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quenlit::platform {

class BluetoothEvents;

class BluetoothBackend {
public:
    virtual ~BluetoothBackend() = default;

    virtual void Initialize(std::shared_ptr<BluetoothEvents> events, const std::string& serviceName, const std::string& serviceUuid) = 0;
    virtual bool IsAvailable() = 0;
    virtual int GetState() = 0;     // a BluetoothAdapter STATE_..., or NO_ADAPTER
    virtual int GetScanMode() = 0;  // a BluetoothAdapter SCAN_MODE_..., or NO_ADAPTER
    virtual bool IsDiscovering() = 0;
    virtual std::string GetAddress() = 0;
    virtual std::string GetName() = 0;
    virtual void RequestEnable() = 0;
    virtual void RequestDiscoverable(int seconds) = 0;
    virtual void QueryPairedDevices() = 0;
    virtual void DiscoverDevices() = 0;
    virtual void CancelDiscovery() = 0;
    virtual void StartHost() = 0;
    virtual void StopAcceptingNewConnectionsOnHost() = 0;
    virtual void CancelHost() = 0;
    virtual void HostRemoveConnection(const std::string& address) = 0;
    virtual void StartClient(const std::string& address) = 0;
    virtual void CancelClient() = 0;
    virtual void SendMessageToAll(const std::string& message) = 0;
    virtual void SendMessage(const std::vector<std::string>& addresses, const std::string& message) = 0;
    virtual bool DoNeedLocationPermission() = 0;
    virtual void RequestLocationPermission() = 0;
    // Releases everything (links, listening, threads); no report follows it.
    virtual void Clear() = 0;
};

}  // namespace quenlit::platform
