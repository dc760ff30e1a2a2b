#include "platform/wifip2p/LocalWifiP2pBackend.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/net/FrameDecoder.h"
#include "platform/net/LocalAddress.h"
#include "platform/wifip2p/WifiP2pEvents.h"
#include "platform/wifip2p/WifiRendezvous.h"

namespace quenlit::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* LINK_HEADER = "quenlit-wifi 1";
constexpr const char* GROUP_HEADER = "quenlit-wifi-group 1";
constexpr std::size_t READ_CHUNK = 16 * 1024;

// Android's values.
constexpr int WIFI_DISABLING = 0, WIFI_DISABLED = 1, WIFI_ENABLING = 2, WIFI_ENABLED = 3;
constexpr int DISCOVERY_STOPPED = 1, DISCOVERY_STARTED = 2;
constexpr int REASON_ERROR = 0, REASON_BUSY = 2;
constexpr int DEVICE_AVAILABLE = 3, DEVICE_UNAVAILABLE = 4;

using Fields = std::map<std::string, std::string>;

// The header line, then exactly the keys asked for, each once.
std::optional<Fields> ParseFields(const std::string& text, const char* header, std::initializer_list<const char*> keys) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != header) return std::nullopt;
    Fields f;
    while (std::getline(in, line)) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return std::nullopt;
        std::string key = line.substr(0, eq);
        if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) == keys.end()) return std::nullopt;
        if (!f.emplace(key, line.substr(eq + 1)).second) return std::nullopt;
    }
    if (f.size() != keys.size()) return std::nullopt;
    return f;
}

std::string LinkHandshake(const std::string& address, const std::string& name, const std::string& host) {
    return std::string(LINK_HEADER) + "\naddress=" + address + "\nname=" + name + "\nhost=" + host + "\n";
}

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool ValidPort(int port) { return port >= 1 && port <= 65535; }

// Process-wide: the devices that are initialised, Wi-Fi's switch for devices made later,
// and the failures waiting for their call.
struct Registry {
    std::mutex mutex;
    std::vector<LocalWifiP2pBackend*> devices;
    bool wifiEnabled = true;
    std::map<std::string, int> failures;
};

// Never destroyed: I/O threads may still ask while the process exits.
Registry& All() {
    static Registry* registry = new Registry();
    return *registry;
}

std::optional<int> TakeFailure(const std::string& action) {
    Registry& r = All();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.failures.find(action);
    if (it == r.failures.end()) return std::nullopt;
    int reason = it->second;
    r.failures.erase(it);
    return reason;
}

}  // namespace

struct LocalWifiP2pBackend::Io {
    struct Link {
        // Negotiation asked of us / by us; a client of our match / our connection to a host.
        enum class Kind { ControlIn, ControlOut, FromClient, ToHost };
        enum class Phase { Connecting, Handshake, Open };
        Kind kind;
        int fd = -1;
        Phase phase = Phase::Handshake;
        std::string peer;  // ControlOut, ToHost: the device asked for; FromClient: set by its handshake
        FrameDecoder in;
        std::string out;
        std::size_t outOffset = 0;
        Clock::time_point deadline;
        int port = 0;           // ToHost: the host's port, for another try
        bool answered = false;  // ControlIn: the one question was answered
        bool dead = false;
        bool match() const { return kind == Kind::FromClient || kind == Kind::ToHost; }
        std::size_t pending() const { return out.size() - outOffset; }
    };
    struct Timer {
        Clock::time_point when;
        std::function<void()> run;
    };
    enum class Group { None, Owner, Member };

    LocalWifiP2pOptions options;
    std::string address;
    std::string name;
    std::shared_ptr<WifiP2pEvents> events;

    // Shared with the main thread.
    std::thread thread;
    std::mutex mutex;
    std::vector<std::function<void()>> commands;
    bool stopping = false;
    int wake[2] = {-1, -1};

    // The I/O thread's own.
    std::unique_ptr<WifiRendezvous> rendezvous;
    bool wifiOn = false;
    bool paused = false;
    Group group = Group::None;
    std::string groupOwner;
    int controlFd = -1, controlPort = 0;
    int hostFd = -1, hostPort = 0;
    std::vector<std::unique_ptr<Link>> links;
    std::vector<Timer> timers;
    bool discovering = false;
    bool discoveryHeld = false;  // asked for or running while paused: starts on resume
    std::uint64_t discoveryGen = 0;
    std::uint64_t clientGen = 0;

    // --- any thread ---

    void Post(std::function<void()> command) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping || wake[1] < 0) return;
            commands.push_back(std::move(command));
        }
        char b = 1;
        // A full pipe already means "wake up".
        [[maybe_unused]] ssize_t n = write(wake[1], &b, 1);
    }

    // --- I/O thread ---

    void After(int ms, std::function<void()> run) { timers.push_back({Clock::now() + std::chrono::milliseconds(ms), std::move(run)}); }

    void Run(bool startOn) {
        rendezvous = std::make_unique<WifiRendezvous>(options.rendezvousDir);
        if (!rendezvous->ok()) std::fprintf(stderr, "Wi-Fi Direct: rendezvous folder unusable: %s\n", rendezvous->error().c_str());
        if (startOn) SwitchOn(false);
        events->Initialized(wifiOn ? WIFI_ENABLED : WIFI_DISABLED, true);
        events->ThisDeviceChanged(wifiOn ? DEVICE_AVAILABLE : DEVICE_UNAVAILABLE, name, address, false);
        for (;;) {
            std::vector<std::function<void()>> todo;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                todo.swap(commands);
            }
            for (auto& c : todo) c();
            RunTimers();
            CloseOverdue();
            Reap();

            std::vector<pollfd> fds;
            fds.push_back({wake[0], POLLIN, 0});
            const int control = controlFd, host = hostFd;
            if (control >= 0) fds.push_back({control, POLLIN, 0});
            if (host >= 0) fds.push_back({host, POLLIN, 0});
            const std::size_t firstLink = fds.size();
            for (auto& l : links) {
                short want = POLLIN;
                if (l->phase == Link::Phase::Connecting || l->pending() > 0) want |= POLLOUT;
                fds.push_back({l->fd, want, 0});
            }
            int n = poll(fds.data(), fds.size(), NextTimeoutMs());
            if (n < 0 && errno != EINTR) {
                std::fprintf(stderr, "Wi-Fi Direct: poll failed: %s\n", std::strerror(errno));
                break;
            }
            if (n <= 0) continue;
            if (fds[0].revents) DrainWake();
            for (std::size_t i = 1; i < firstLink; ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                if (fds[i].fd == control && controlFd == control) Accept(controlFd, Link::Kind::ControlIn);
                if (fds[i].fd == host && hostFd == host) Accept(hostFd, Link::Kind::FromClient);
            }
            // Accept may have added links after these; they are polled next time round.
            for (std::size_t i = 0; i + firstLink < fds.size(); ++i)
                if (fds[firstLink + i].revents && !links[i]->dead) Service(*links[i], fds[firstLink + i].revents);
            Reap();
        }
        for (auto& l : links) Close(*l, false);
        links.clear();
        CloseListener(hostFd, hostPort);
        CloseListener(controlFd, controlPort);
        rendezvous->Withdraw(address);
    }

    void DrainWake() {
        char buf[64];
        while (read(wake[0], buf, sizeof buf) > 0) {
        }
    }

    void RunTimers() {
        const Clock::time_point now = Clock::now();
        std::vector<Timer> due;
        for (auto it = timers.begin(); it != timers.end();) {
            if (it->when <= now) {
                due.push_back(std::move(*it));
                it = timers.erase(it);
            } else {
                ++it;
            }
        }
        for (Timer& t : due) t.run();
    }

    int NextTimeoutMs() {
        Clock::time_point next = Clock::now() + std::chrono::seconds(1);
        for (const Timer& t : timers) next = std::min(next, t.when);
        for (const auto& l : links)
            if (l->phase != Link::Phase::Open) next = std::min(next, l->deadline);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() + 1;
        return static_cast<int>(std::clamp<long long>(ms, 0, 1000));
    }

    void CloseOverdue() {
        const Clock::time_point now = Clock::now();
        for (auto& l : links)
            if (!l->dead && l->phase != Link::Phase::Open && now >= l->deadline) Close(*l, true);
    }

    void Reap() {
        links.erase(std::remove_if(links.begin(), links.end(), [](const auto& l) { return l->dead; }), links.end());
    }

    // Closing a connection we were asked to close tells nobody; otherwise the game hears
    // of it: a negotiation or a connection attempt failed, or the peers changed.
    void Close(Link& l, bool report) {
        if (l.dead) return;
        close(l.fd);
        l.dead = true;
        if (!report) return;
        if (l.kind == Link::Kind::ControlOut) {
            events->Failure("connect", REASON_ERROR);
        } else if (l.match() && l.phase == Link::Phase::Open) {
            // As on a phone, a link that goes down only changes the group's peer list; the
            // game's ping round finds out who is gone.
            events->PeersChanged();
        } else if (l.kind == Link::Kind::ToHost) {
            events->ConnectFailed(l.peer);
        }
    }

    void CloseAll(std::initializer_list<Link::Kind> kinds) {
        for (auto& l : links)
            if (std::find(kinds.begin(), kinds.end(), l->kind) != kinds.end()) Close(*l, false);
    }

    Link* OpenMatchLink(const std::string& peer) {
        for (auto& l : links)
            if (!l->dead && l->match() && l->phase == Link::Phase::Open && l->peer == peer) return l.get();
        return nullptr;
    }

    void CloseListener(int& fd, int& port) {
        if (fd >= 0) close(fd);
        fd = -1;
        port = 0;
    }

    // A listening socket on 127.0.0.1 (port 0: any free one); -1 and `why` on failure.
    static int Listen(int port, int& boundPort, std::string& why) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        int yes = 1;
        sockaddr_in a = Loopback(port);
        socklen_t len = sizeof a;
        if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(fd, MAX_LINKS) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            why = std::strerror(errno);
            if (fd >= 0) close(fd);
            return -1;
        }
        boundPort = ntohs(a.sin_port);
        return fd;
    }

    void Publish() {
        if (!wifiOn) return;
        WifiRendezvous::Record r;
        r.address = address;
        r.name = name;
        r.pid = static_cast<long>(getpid());
        r.groupOwner = group == Group::Owner;
        r.hostPort = hostPort;
        r.controlPort = controlPort;
        if (controlPort > 0) rendezvous->Publish(r);
    }

    void SetGroup(Group g, const std::string& owner) {
        group = g;
        groupOwner = owner;
        Publish();
    }

    // --- Wi-Fi ---

    void SwitchOn(bool report) {
        if (wifiOn) return;
        if (report) events->WifiStateChanged(WIFI_ENABLING, WIFI_DISABLED);
        wifiOn = true;
        std::string why;
        controlFd = Listen(0, controlPort, why);
        if (controlFd < 0) events->Error("WifiP2p", "enableWifi", "no negotiation socket: " + why);
        Publish();
        if (report) events->WifiStateChanged(WIFI_ENABLED, WIFI_ENABLING);
    }

    // Off: every connection dropped without a report (the game hears that Wi-Fi is off),
    // the group left, the device unlisted. `finish` reports the final "disabled" too.
    void SwitchOff(bool finish) {
        if (!wifiOn) return;
        events->WifiStateChanged(WIFI_DISABLING, WIFI_ENABLED);
        ++clientGen;
        for (auto& l : links) Close(*l, false);
        CloseListener(hostFd, hostPort);
        CloseListener(controlFd, controlPort);
        rendezvous->Withdraw(address);
        group = Group::None;
        groupOwner.clear();
        discoveryHeld = false;
        if (discovering) {
            ++discoveryGen;
            discovering = false;
            events->DiscoveryChanged(DISCOVERY_STOPPED);
        }
        wifiOn = false;
        if (finish) events->WifiStateChanged(WIFI_DISABLED, WIFI_DISABLING);
    }

    void Restart() {
        if (wifiOn) {
            SwitchOff(false);
            After(250, [this] { events->WifiStateChanged(WIFI_DISABLED, WIFI_DISABLING); });
            After(500, [this] { events->WifiStateChanged(WIFI_ENABLING, WIFI_DISABLED); });
            After(1000, [this] {
                if (wifiOn) return;
                SwitchOnQuietly();
                events->WifiStateChanged(WIFI_ENABLED, WIFI_ENABLING);
            });
        } else {
            SwitchOn(true);
        }
    }
    void SwitchOnQuietly() {
        wifiOn = true;
        std::string why;
        controlFd = Listen(0, controlPort, why);
        if (controlFd < 0) events->Error("WifiP2p", "restartWifi", "no negotiation socket: " + why);
        Publish();
    }

    // --- discovery ---

    void StartDiscovery() {
        const std::uint64_t gen = ++discoveryGen;
        discovering = true;
        events->DiscoveryChanged(DISCOVERY_STARTED);
        // Peers are reported more than once in a search, as the radio hears them again.
        After(DISCOVERY_FOUND_MS, [this, gen] { ReportPeers(gen); });
        After(DISCOVERY_FOUND_MS * 3, [this, gen] { ReportPeers(gen); });
        After(DISCOVERY_MS, [this, gen] {
            if (gen != discoveryGen) return;
            discovering = false;
            events->DiscoveryChanged(DISCOVERY_STOPPED);
        });
    }
    void ReportPeers(std::uint64_t gen) {
        if (gen != discoveryGen) return;
        for (const WifiRendezvous::Record& r : rendezvous->LiveRecords())
            if (r.address != address) events->DeviceFound(r.address, r.name);
    }
    void Discover() {
        if (!wifiOn) {
            events->Failure("discoverPeers", REASON_BUSY);
            return;
        }
        if (paused) {
            discoveryHeld = true;
            return;
        }
        StartDiscovery();
    }
    void StopDiscovery() {
        discoveryHeld = false;
        if (!discovering) return;
        ++discoveryGen;
        discovering = false;
        events->DiscoveryChanged(DISCOVERY_STOPPED);
    }
    void Pause(bool on) {
        paused = on;
        if (on && discovering) {
            // Held, not ended: it runs again when the game returns.
            ++discoveryGen;
            discovering = false;
            discoveryHeld = true;
        } else if (!on && discoveryHeld && wifiOn) {
            discoveryHeld = false;
            StartDiscovery();
        }
    }

    // --- groups ---

    void CreateGroup() {
        if (!wifiOn || group == Group::Member) {
            events->Failure("createGroup", REASON_BUSY);
            return;
        }
        SetGroup(Group::Owner, address);
        events->GroupFormed(true, address);
    }

    void Connect(const std::string& peer) {
        if (!wifiOn) return events->Failure("connect", REASON_BUSY);
        if (!LocalAddress::IsAddress(peer) || peer == address) return events->Failure("connect", REASON_ERROR);
        for (auto& l : links)
            if (!l->dead && l->kind == Link::Kind::ControlOut) return events->Failure("connect", REASON_BUSY);
        if (group == Group::Member) {
            if (peer == groupOwner) return events->GroupFormed(false, peer);
            return events->Failure("connect", REASON_BUSY);
        }
        std::optional<WifiRendezvous::Record> record = rendezvous->Find(peer);
        if (!record) return events->Failure("connect", REASON_ERROR);
        if (record->groupOwner && group != Group::Owner) {
            SetGroup(Group::Member, peer);
            return events->GroupFormed(false, peer);
        }
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(record->controlPort);
        if (fd < 0) return events->Failure("connect", REASON_ERROR);
        auto l = std::make_unique<Link>();
        l->kind = Link::Kind::ControlOut;
        l->fd = fd;
        l->peer = peer;
        l->deadline = Clock::now() + std::chrono::seconds(HANDSHAKE_SECONDS);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            l->phase = Link::Phase::Handshake;
        } else if (errno == EINPROGRESS) {
            l->phase = Link::Phase::Connecting;
        } else {
            close(fd);
            return events->Failure("connect", REASON_ERROR);
        }
        Link& link = *l;
        links.push_back(std::move(l));
        Queue(link, std::string(GROUP_HEADER) + "\naddress=" + address + "\nname=" + name + "\nowner=" + (group == Group::Owner ? "1" : "0") + "\n");
    }

    // A peer asks to form a group with us (see LocalWifiP2p for the rule).
    void AnswerNegotiation(Link& l, const std::string& payload) {
        std::optional<Fields> f = ParseFields(payload, GROUP_HEADER, {"address", "name", "owner"});
        if (!f || !LocalAddress::IsAddress(f->at("address")) || f->at("address") == address) return Close(l, false);
        const std::string peer = f->at("address");
        const bool peerOwns = f->at("owner") == "1";
        std::string owner;
        if (group == Group::Member || (group == Group::Owner && peerOwns)) {
            Queue(l, std::string(GROUP_HEADER) + "\nbusy=1\n");
            return;
        }
        if (group == Group::Owner) {
            owner = address;  // the peer joins the group we have
        } else {
            owner = peerOwns ? peer : std::max(address, peer);
            if (owner == address) {
                SetGroup(Group::Owner, address);
                events->GroupFormed(true, address);
            } else {
                SetGroup(Group::Member, peer);
                events->GroupFormed(false, peer);
            }
        }
        Queue(l, std::string(GROUP_HEADER) + "\nowner=" + owner + "\n");
    }

    void NegotiationAnswered(Link& l, const std::string& payload) {
        const std::string peer = l.peer;
        Close(l, false);
        if (ParseFields(payload, GROUP_HEADER, {"busy"})) return events->Failure("connect", REASON_BUSY);
        std::optional<Fields> f = ParseFields(payload, GROUP_HEADER, {"owner"});
        if (f && f->at("owner") == address) {
            if (group != Group::Owner) SetGroup(Group::Owner, address);
            events->GroupFormed(true, address);
        } else if (f && f->at("owner") == peer) {
            SetGroup(Group::Member, peer);
            events->GroupFormed(false, peer);
        } else {
            events->Failure("connect", REASON_ERROR);
        }
    }

    // --- the match connections ---

    void StartHost(int port) {
        if (!wifiOn) return events->Error("WifiP2p", "startHost", "Wi-Fi is off");
        if (!ValidPort(port)) return events->Error("WifiP2p", "startHost", "invalid port " + std::to_string(port));
        if (hostFd >= 0 && hostPort == port) return;
        CloseListener(hostFd, hostPort);
        std::string why;
        int bound = 0;
        int fd = Listen(port, bound, why);
        if (fd < 0) return events->Error("WifiP2p", "startHost", "cannot listen on port " + std::to_string(port) + ": " + why);
        hostFd = fd;
        hostPort = bound;
        Publish();
    }

    void StopAccepting() {
        CloseListener(hostFd, hostPort);
        Publish();
    }

    void StartClient(const std::string& host, int port) {
        const std::uint64_t gen = ++clientGen;
        CloseAll({Link::Kind::ToHost});
        if (!wifiOn || !LocalAddress::IsAddress(host) || host == address || !ValidPort(port)) return events->ConnectFailed(host);
        ConnectToHost(host, port, Clock::now() + std::chrono::seconds(HANDSHAKE_SECONDS), gen);
    }

    // The host may not listen yet (both sides heard of the group in the same moment), so
    // a refused connection is tried again until the deadline.
    void ConnectToHost(const std::string& host, int port, Clock::time_point deadline, std::uint64_t gen) {
        if (gen != clientGen) return;
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return events->ConnectFailed(host);
        sockaddr_in a = Loopback(port);
        auto l = std::make_unique<Link>();
        l->kind = Link::Kind::ToHost;
        l->fd = fd;
        l->peer = host;
        l->port = port;
        l->deadline = deadline;
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            l->phase = Link::Phase::Handshake;
        } else if (errno == EINPROGRESS) {
            l->phase = Link::Phase::Connecting;
        } else {
            const int err = errno;
            close(fd);
            RetryOrFail(err, host, port, deadline, gen);
            return;
        }
        Link& link = *l;
        links.push_back(std::move(l));
        Queue(link, LinkHandshake(address, name, host));
    }
    void RetryOrFail(int err, const std::string& host, int port, Clock::time_point deadline, std::uint64_t gen) {
        if (err == ECONNREFUSED && Clock::now() + std::chrono::milliseconds(RETRY_MS) < deadline)
            After(RETRY_MS, [this, host, port, deadline, gen] { ConnectToHost(host, port, deadline, gen); });
        else
            events->ConnectFailed(host);
    }

    void Accept(int listenFd, Link::Kind kind) {
        for (;;) {
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            if (links.size() >= static_cast<std::size_t>(MAX_LINKS)) {
                close(fd);
                continue;
            }
            auto l = std::make_unique<Link>();
            l->kind = kind;
            l->fd = fd;
            l->deadline = Clock::now() + std::chrono::seconds(HANDSHAKE_SECONDS);
            links.push_back(std::move(l));
        }
    }

    void Service(Link& l, short revents) {
        if (l.phase == Link::Phase::Connecting) {
            if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
            int err = 0;
            socklen_t len = sizeof err;
            if (getsockopt(l.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
            if (err != 0) {
                if (l.kind == Link::Kind::ToHost) {
                    const std::string host = l.peer;
                    const int port = l.port;
                    Close(l, false);
                    RetryOrFail(err, host, port, l.deadline, clientGen);
                } else {
                    Close(l, true);
                }
                return;
            }
            l.phase = Link::Phase::Handshake;
        }
        if (revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(l);
        if (!l.dead && l.pending() > 0) Flush(l);
    }

    void ReadFrom(Link& l) {
        char buf[READ_CHUNK];
        // A few reads a turn, so one busy peer cannot starve the others.
        for (int round = 0; round < 8 && !l.dead; ++round) {
            ssize_t n = recv(l.fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                Close(l, l.kind != Link::Kind::ControlIn);
                return;
            }
            l.in.Feed(buf, static_cast<std::size_t>(n));
            std::string payload;
            for (;;) {
                FrameDecoder::Result r = l.in.Next(payload);
                if (r == FrameDecoder::Result::NeedMore) break;
                if (r == FrameDecoder::Result::TooLong) {
                    // The peer broke the framing: nothing it sends can be trusted now.
                    Close(l, l.kind != Link::Kind::ControlIn);
                    return;
                }
                HandleFrame(l, payload);
                if (l.dead) return;
            }
        }
    }

    void HandleFrame(Link& l, const std::string& payload) {
        switch (l.kind) {
            case Link::Kind::ControlIn:
                // One question per connection.
                if (l.answered) return Close(l, false);
                AnswerNegotiation(l, payload);
                // The asker closes once it has read the answer; we wait a moment for that.
                l.answered = true;
                l.deadline = Clock::now() + std::chrono::seconds(1);
                return;
            case Link::Kind::ControlOut:
                return NegotiationAnswered(l, payload);
            case Link::Kind::FromClient:
            case Link::Kind::ToHost:
                break;
        }
        if (l.phase == Link::Phase::Open) {
            events->MessageReceived(l.peer, payload);
            return;
        }
        std::optional<Fields> f = ParseFields(payload, LINK_HEADER, {"address", "name", "host"});
        if (l.kind == Link::Kind::ToHost) {
            if (!f || f->at("address") != l.peer || f->at("host") != l.peer) return Close(l, true);
            l.phase = Link::Phase::Open;
            events->ConnectedToHost(l.peer, address);
            return;
        }
        // A client introducing itself: refused without a word when it is not one of ours,
        // claims our address or one already connected, asks for another host, or we
        // stopped accepting.
        if (!f || !LocalAddress::IsAddress(f->at("address")) || f->at("address") == address || f->at("host") != address || hostFd < 0 ||
            OpenMatchLink(f->at("address")))
            return Close(l, false);
        l.peer = f->at("address");
        l.phase = Link::Phase::Open;
        Queue(l, LinkHandshake(address, name, address));
        if (l.dead) return;
        events->PeerConnected(l.peer);
    }

    void Queue(Link& l, const std::string& payload) {
        std::optional<std::string> frame = FrameDecoder::Encode(payload);
        if (!frame) return;
        l.out += *frame;
        if (l.phase != Link::Phase::Connecting) Flush(l);
    }

    void Flush(Link& l) {
        while (l.pending() > 0) {
            ssize_t n = send(l.fd, l.out.data() + l.outOffset, l.pending(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {
                Close(l, l.kind != Link::Kind::ControlIn);
                return;
            }
            l.outOffset += static_cast<std::size_t>(n);
        }
        if (l.outOffset == l.out.size()) {
            l.out.clear();
            l.outOffset = 0;
        } else if (l.outOffset > 64 * 1024) {
            l.out.erase(0, l.outOffset);
            l.outOffset = 0;
        }
    }

    void Send(const std::vector<std::string>* to, const std::string& message) {
        std::optional<std::string> frame = FrameDecoder::Encode(message);
        if (!frame) return events->Error("WifiP2p", "sendMessage", "message too long: " + std::to_string(message.size()) + " bytes");
        std::vector<Link*> targets;
        if (to) {
            for (const std::string& a : *to) {
                if (Link* l = OpenMatchLink(a))
                    targets.push_back(l);
                else
                    events->Error("WifiP2p", "sendMessage", "connection to " + a + " closed");
            }
        } else {
            for (auto& l : links)
                if (!l->dead && l->match() && l->phase == Link::Phase::Open) targets.push_back(l.get());
        }
        for (Link* l : targets) {
            if (l->dead) continue;
            if (l->pending() + frame->size() > MAX_PENDING_BYTES) {
                // A peer that stops reading is cut off rather than buffered for without end.
                events->Error("WifiP2p", "sendMessage", "send buffer full, connection to " + l->peer + " closed");
                Close(*l, true);
                continue;
            }
            l->out += *frame;
            Flush(*l);
        }
    }

    void Disconnect() {
        ++clientGen;
        CloseAll({Link::Kind::FromClient, Link::Kind::ToHost, Link::Kind::ControlOut});
        CloseListener(hostFd, hostPort);
        SetGroup(Group::None, {});
    }
};

LocalWifiP2pBackend::LocalWifiP2pBackend(LocalWifiP2pOptions options) : mIo(std::make_unique<Io>()) {
    mIo->name = LocalAddress::CleanName(options.name.empty() ? LocalWifiP2p::DefaultName() : options.name, WifiRendezvous::MAX_NAME_BYTES);
    mIo->address = LocalWifiP2p::AddressFor(mIo->name);
    mIo->options = std::move(options);
}

LocalWifiP2pBackend::~LocalWifiP2pBackend() { Clear(); }

const std::string& LocalWifiP2pBackend::address() const { return mIo->address; }
const std::string& LocalWifiP2pBackend::name() const { return mIo->name; }

void LocalWifiP2pBackend::Initialize(std::shared_ptr<WifiP2pEvents> events) {
    Io& io = *mIo;
    if (io.thread.joinable()) return;
    io.events = std::move(events);
    if (pipe2(io.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        io.wake[0] = io.wake[1] = -1;
        io.events->Error("WifiP2p", "initialize", std::string("no wake pipe: ") + std::strerror(errno));
        return;
    }
    bool on = false;
    {
        Registry& r = All();
        std::lock_guard<std::mutex> lock(r.mutex);
        on = io.options.wifiOn && r.wifiEnabled;
        r.devices.push_back(this);
    }
    io.thread = std::thread([&io, on] { io.Run(on); });
}

void LocalWifiP2pBackend::Clear() {
    Io& io = *mIo;
    {
        Registry& r = All();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.devices.erase(std::remove(r.devices.begin(), r.devices.end(), this), r.devices.end());
    }
    if (io.thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(io.mutex);
            io.stopping = true;
        }
        char b = 1;
        [[maybe_unused]] ssize_t n = write(io.wake[1], &b, 1);
        io.thread.join();
    }
    for (int& fd : io.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void LocalWifiP2pBackend::SetWifi(bool on) {
    Io* io = mIo.get();
    io->Post([io, on] {
        if (on)
            io->SwitchOn(true);
        else
            io->SwitchOff(true);
    });
}

void LocalWifiP2pBackend::SetAllWifi(bool on) {
    Registry& r = All();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.wifiEnabled = on;
    for (LocalWifiP2pBackend* d : r.devices) d->SetWifi(on);
}

void LocalWifiP2pBackend::InjectFailure(const std::string& action, int reason) {
    Registry& r = All();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.failures[action] = reason;
}

void LocalWifiP2pBackend::ResetProcessState() {
    Registry& r = All();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.failures.clear();
    r.wifiEnabled = true;
}

void LocalWifiP2pBackend::EnableWifi() {
    Io* io = mIo.get();
    io->Post([io] {
        io->After(ENABLE_MS, [io] {
            if (io->wifiOn)
                io->events->WifiStateChanged(WIFI_ENABLED, WIFI_ENABLED);  // the outcome always arrives
            else
                io->SwitchOn(true);
        });
    });
}

void LocalWifiP2pBackend::DiscoverPeers() {
    if (auto reason = TakeFailure("discoverPeers")) return mIo->events->Failure("discoverPeers", *reason);
    Io* io = mIo.get();
    io->Post([io] { io->Discover(); });
}

void LocalWifiP2pBackend::StopDiscovery() {
    Io* io = mIo.get();
    io->Post([io] { io->StopDiscovery(); });
}

void LocalWifiP2pBackend::Connect(const std::string& address) {
    if (auto reason = TakeFailure("connect")) return mIo->events->Failure("connect", *reason);
    Io* io = mIo.get();
    io->Post([io, address] { io->Connect(address); });
}

void LocalWifiP2pBackend::CreateGroup() {
    if (auto reason = TakeFailure("createGroup")) return mIo->events->Failure("createGroup", *reason);
    Io* io = mIo.get();
    io->Post([io] { io->CreateGroup(); });
}

void LocalWifiP2pBackend::StartHost(int port) {
    Io* io = mIo.get();
    io->Post([io, port] { io->StartHost(port); });
}

void LocalWifiP2pBackend::StopAcceptingNewConnectionsOnHost() {
    Io* io = mIo.get();
    io->Post([io] { io->StopAccepting(); });
}

void LocalWifiP2pBackend::HostRemoveConnection(const std::string& address) {
    Io* io = mIo.get();
    io->Post([io, address] {
        for (auto& l : io->links)
            if (l->kind == Io::Link::Kind::FromClient && l->phase == Io::Link::Phase::Open && l->peer == address) io->Close(*l, false);
    });
}

void LocalWifiP2pBackend::StartClient(const std::string& hostAddress, int port) {
    Io* io = mIo.get();
    io->Post([io, hostAddress, port] { io->StartClient(hostAddress, port); });
}

void LocalWifiP2pBackend::Disconnect() {
    Io* io = mIo.get();
    io->Post([io] { io->Disconnect(); });
}

void LocalWifiP2pBackend::CancelConnect() {
    Io* io = mIo.get();
    io->Post([io] { io->CloseAll({Io::Link::Kind::ControlOut}); });
}

void LocalWifiP2pBackend::SendMessageToAll(const std::string& message) {
    Io* io = mIo.get();
    io->Post([io, message] { io->Send(nullptr, message); });
}

void LocalWifiP2pBackend::SendMessage(const std::vector<std::string>& addresses, const std::string& message) {
    Io* io = mIo.get();
    io->Post([io, addresses, message] { io->Send(&addresses, message); });
}

void LocalWifiP2pBackend::RestartWifi() {
    Io* io = mIo.get();
    io->Post([io] { io->Restart(); });
}

void LocalWifiP2pBackend::SetPaused(bool paused) {
    Io* io = mIo.get();
    io->Post([io, paused] { io->Pause(paused); });
}

}  // namespace quenlit::platform
