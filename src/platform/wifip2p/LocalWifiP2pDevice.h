// One local Wi-Fi Direct device at work (see LocalWifiP2pBackend): its Wi-Fi switch,
// discovery, group negotiation over its control socket and its match connections, all on
// the one I/O thread that runs Run. The backend sets the device's identity and options
// before the thread starts and hands every later call here through Post.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/LinkLoop.h"
#include "platform/wifip2p/LocalWifiP2p.h"

namespace quenlit::platform {

class LanDiscovery;
class WifiP2pEvents;
class WifiRendezvous;

struct LocalWifiP2pDevice : LinkLoop {
    struct Link : LinkLoop::Link {
        // Negotiation asked of us / by us; a client of our match / our connection to a host.
        enum class Kind { ControlIn, ControlOut, FromClient, ToHost };
        explicit Link(Kind k) : kind(k) {}
        Kind kind;  // peer: ControlOut, ToHost: the device asked for; FromClient: set by its handshake
        int port = 0;           // ToHost: the host's port, for another try
        bool answered = false;  // ControlIn: the one question was answered
        bool match() const { return kind == Kind::FromClient || kind == Kind::ToHost; }
    };
    static Link& As(LinkLoop::Link& l) { return static_cast<Link&>(l); }
    static const Link& As(const LinkLoop::Link& l) { return static_cast<const Link&>(l); }
    enum class Group { None, Owner, Member };

    LocalWifiP2pDevice();
    ~LocalWifiP2pDevice() override;

    LocalWifiP2pOptions options;
    std::string address;
    std::string name;
    std::shared_ptr<WifiP2pEvents> events;

    // The I/O thread's own.
    std::unique_ptr<LanDiscovery> lan;  // LAN mode only
    std::unique_ptr<WifiRendezvous> rendezvous;
    bool wifiOn = false;
    bool paused = false;
    Group group = Group::None;
    std::string groupOwner;
    int controlFd = -1, controlPort = 0;
    int hostFd = -1, hostPort = 0;
    bool discovering = false;
    bool discoveryHeld = false;  // asked for or running while paused: starts on resume
    std::uint64_t discoveryGen = 0;
    std::uint64_t clientGen = 0;

    // --- I/O thread (everything below) ---

    // Lists the device, reports its start, loops until stopped, then unlists it.
    void Run(bool startOn);
    std::vector<int> Listeners() const override;
    void ListenerReady(int fd) override;
    void EachTurn() override;
    std::optional<Clock::time_point> NextDeadline() const override;
    bool Carries(const LinkLoop::Link& l) const override { return As(l).match(); }
    void SendError(const std::string& text) override;
    void LinkLost(LinkLoop::Link& base) override;
    void CloseAll(std::initializer_list<Link::Kind> kinds);
    void CloseListener(int& fd, int& port);
    int Listen(int port, int& boundPort, std::string& why);
    void Publish();
    void SetGroup(Group g, const std::string& owner);

    // --- Wi-Fi ---
    // "enableWifi": on after the user's moment of consent; the outcome always arrives.
    void Enable();
    void SwitchOn(bool report);
    void SwitchOff(bool finish);
    void Restart();
    void SwitchOnQuietly();

    // --- discovery ---
    void StartDiscovery();
    void ReportPeers(std::uint64_t gen);
    void Discover();
    void StopDiscovery();
    void Pause(bool on);

    // --- groups ---
    void CreateGroup();
    void Connect(const std::string& peer);
    void AnswerNegotiation(Link& l, const std::string& payload);
    void NegotiationAnswered(Link& l, const std::string& payload);

    // --- the match connections ---
    void StartHost(int port);
    void StopAccepting();
    void StartClient(const std::string& host, int port);
    void ConnectToHost(const std::string& host, int port, Clock::time_point deadline, std::uint64_t gen);
    void RetryOrFail(int err, const std::string& host, int port, Clock::time_point deadline, std::uint64_t gen);
    void Accept(int listenFd, Link::Kind kind);
    void ConnectError(LinkLoop::Link& base, int err) override;
    void HandleFrame(LinkLoop::Link& base, const std::string& payload) override;
    void Disconnect();
    void RemoveClient(const std::string& address);
};

}  // namespace quenlit::platform
