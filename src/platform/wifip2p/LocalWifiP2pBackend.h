// One plugin object's local Wi-Fi Direct device (see LocalWifiP2p): its Wi-Fi switch, its
// group, its record in the rendezvous folder, its negotiation socket and its match
// connections over 127.0.0.1. All socket and file work runs on one I/O thread per object
// (poll with a wake pipe), started by Initialize and joined by Clear or destruction;
// main-thread calls hand work to that thread and return at once. Connections carry
// FrameDecoder frames; the first frame each way is a handshake (protocol version,
// addresses, names), and a peer that breaks the framing or the handshake is cut off. A
// client joins the host (onPeerConnected) with its first message after the handshake;
// until then it has a short deadline and a small quota of its own (see LinkLoop).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/wifip2p/LocalWifiP2p.h"

namespace quenlit::platform {

class WifiP2pEvents;
struct LocalWifiP2pDevice;

class LocalWifiP2pBackend {
public:
    static constexpr int HANDSHAKE_SECONDS = 5;     // to connect, negotiate and finish the handshake
    static constexpr int ACCEPT_HANDSHAKE_MS = 2000;  // an accepted peer's time for its first frame
    static constexpr int JOIN_SECONDS = 5;          // ...and a client's then for its first message
    static constexpr int MAX_WAITING = 8;           // accepted peers waiting at each step, per socket
    static constexpr int RETRY_MS = 100;            // a client retrying a host that does not listen yet
    static constexpr int ENABLE_MS = 200;           // switching Wi-Fi on when asked
    static constexpr int DISCOVERY_FOUND_MS = 300;  // the first peer reports; a second round follows
    static constexpr int DISCOVERY_MS = 2000;
    static constexpr int MAX_LINKS = 16;            // connected peers
    static constexpr std::size_t MAX_PENDING_BYTES = 1 << 20;  // unsent data per connection

    explicit LocalWifiP2pBackend(LocalWifiP2pOptions options);
    ~LocalWifiP2pBackend();
    LocalWifiP2pBackend(const LocalWifiP2pBackend&) = delete;
    LocalWifiP2pBackend& operator=(const LocalWifiP2pBackend&) = delete;

    void Initialize(std::shared_ptr<WifiP2pEvents> events);
    void EnableWifi();
    void DiscoverPeers();
    void StopDiscovery();
    void Connect(const std::string& address);
    void CreateGroup();
    void StartHost(int port);
    void StopAcceptingNewConnectionsOnHost();
    void HostRemoveConnection(const std::string& address);
    void StartClient(const std::string& hostAddress, int port);
    // Drops every connection and leaves the group (also "removeGroup").
    void Disconnect();
    void CancelConnect();
    void SendMessageToAll(const std::string& message);
    void SendMessage(const std::vector<std::string>& addresses, const std::string& message);
    void RestartWifi();
    void SetPaused(bool paused);
    // Releases everything (connections, listening, record, thread); no report follows it.
    void Clear();

    // Wi-Fi switched by the user (any thread).
    void SetWifi(bool on);
    // Every initialised device of this process, and the start state of later ones.
    static void SetAllWifi(bool on);
    // The next call of `action` on any device answers onFailure(action, reason).
    static void InjectFailure(const std::string& action, int reason);
    static void ResetProcessState();

    const std::string& address() const;
    const std::string& name() const;

private:
    std::unique_ptr<LocalWifiP2pDevice> mIo;  // the I/O thread's state and work
};

}  // namespace quenlit::platform
