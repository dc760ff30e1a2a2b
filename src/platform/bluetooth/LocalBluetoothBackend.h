// One plugin object's local device (see LocalBluetooth): its adapter, its links to other
// games over 127.0.0.1 and its record in the rendezvous folder. All socket and file work
// runs on one I/O thread per object (poll with a wake pipe), started by Initialize and
// joined by Clear or destruction. Main-thread calls hand work to that thread and return
// at once. Links carry FrameDecoder frames; the first frame each way is a handshake with
// protocol version, service UUID, address and name, and a link whose UUID differs is
// refused. A peer that breaks the framing or the handshake is cut off. A client joins the
// host (onDeviceConnected) with its first message after the handshake, and the host pairs
// with it once the game first sends to it; until it joins it has a short deadline and a
// small quota of its own (see LinkLoop).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/BluetoothBackend.h"
#include "platform/bluetooth/LocalBluetooth.h"

namespace quenlit::platform {

class LocalBluetoothBackend : public BluetoothBackend {
public:
    static constexpr int HANDSHAKE_SECONDS = 5;   // to connect to a host and finish the handshake
    static constexpr int ACCEPT_HANDSHAKE_MS = 2000;  // an accepted peer's time for its handshake
    static constexpr int JOIN_SECONDS = 5;        // ...and then for its first message
    static constexpr int MAX_WAITING = 8;         // accepted peers waiting at each step of joining
    static constexpr int GRANT_MS = 200;          // a request's "user consent"
    static constexpr int DISCOVERY_FOUND_MS = 300;
    static constexpr int DISCOVERY_MS = 1500;
    static constexpr int MAX_LINKS = 16;          // connected peers
    static constexpr std::size_t MAX_PENDING_BYTES = 1 << 20;  // unsent data per link

    explicit LocalBluetoothBackend(LocalBluetoothOptions options);
    ~LocalBluetoothBackend() override;
    LocalBluetoothBackend(const LocalBluetoothBackend&) = delete;
    LocalBluetoothBackend& operator=(const LocalBluetoothBackend&) = delete;

    void Initialize(std::shared_ptr<BluetoothEvents> events, const std::string& serviceName, const std::string& serviceUuid) override;
    bool IsAvailable() override;
    int GetState() override;
    int GetScanMode() override;
    bool IsDiscovering() override;
    std::string GetAddress() override;
    std::string GetName() override;
    void RequestEnable() override;
    void RequestDiscoverable(int seconds) override;
    void QueryPairedDevices() override;
    void DiscoverDevices() override;
    void CancelDiscovery() override;
    void StartHost() override;
    void StopAcceptingNewConnectionsOnHost() override;
    void CancelHost() override;
    void HostRemoveConnection(const std::string& address) override;
    void StartClient(const std::string& address) override;
    void CancelClient() override;
    void SendMessageToAll(const std::string& message) override;
    void SendMessage(const std::vector<std::string>& addresses, const std::string& message) override;
    bool DoNeedLocationPermission() override;
    void RequestLocationPermission() override;
    void Clear() override;

    // This device's real address, and the port it listens on while hosting (0 otherwise).
    const std::string& address() const;
    int hostPort() const;

private:
    struct Io;  // the I/O thread's state and work
    std::unique_ptr<Io> mIo;
};

}  // namespace quenlit::platform
