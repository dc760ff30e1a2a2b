#include "platform/bluetooth/LocalBluetoothBackend.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/bluetooth/BluetoothEvents.h"
#include "platform/net/FrameDecoder.h"
#include "platform/bluetooth/LocalAdapter.h"
#include "platform/bluetooth/Rendezvous.h"

namespace quenlit::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* HANDSHAKE_HEADER = "quenlit-bluetooth 1";
constexpr const char* HIDDEN_ADDRESS = "02:00:00:00:00:00";
constexpr std::size_t READ_CHUNK = 16 * 1024;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Handshake {
    std::string uuid;
    std::string address;
    std::string name;
};

std::string HandshakeText(const std::string& uuid, const std::string& address, const std::string& name) {
    return std::string(HANDSHAKE_HEADER) + "\nuuid=" + uuid + "\naddress=" + address + "\nname=" + name + "\n";
}

// Exactly the header and the three fields, each once.
std::optional<Handshake> ParseHandshake(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != HANDSHAKE_HEADER) return std::nullopt;
    Handshake h;
    int seen = 0;
    while (std::getline(in, line)) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return std::nullopt;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "uuid" && !(seen & 1)) {
            h.uuid = Lower(value), seen |= 1;
        } else if (key == "address" && !(seen & 2) && Rendezvous::IsAddress(value)) {
            h.address = value, seen |= 2;
        } else if (key == "name" && !(seen & 4)) {
            h.name = Rendezvous::CleanName(value), seen |= 4;
        } else {
            return std::nullopt;
        }
    }
    if (seen != 7) return std::nullopt;
    return h;
}

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

struct LocalBluetoothBackend::Io : LocalAdapter::Listener {
    struct Link {
        enum class Phase { Connecting, Handshake, Open };
        int fd = -1;
        bool outgoing = false;  // we connected to a host
        Phase phase = Phase::Handshake;
        std::string peerAddress;  // outgoing: the host we asked for; incoming: set by its handshake
        std::string peerName;
        FrameDecoder in;
        std::string out;
        std::size_t outOffset = 0;
        Clock::time_point deadline;
        bool dead = false;

        std::size_t pending() const { return out.size() - outOffset; }
    };
    struct Timer {
        Clock::time_point when;
        std::function<void()> run;
    };

    LocalBluetoothOptions options;
    std::string address;
    std::string name;
    std::string uuid;
    std::shared_ptr<LocalAdapter> adapter;
    std::shared_ptr<BluetoothEvents> events;

    // Shared with the main thread.
    std::thread thread;
    std::mutex mutex;
    std::vector<std::function<void()>> commands;
    bool stopping = false;
    int wake[2] = {-1, -1};
    std::atomic<bool> discovering{false};
    std::atomic<int> port{0};

    // The I/O thread's own.
    std::unique_ptr<Rendezvous> rendezvous;
    int listenFd = -1;
    bool accepting = false;
    std::vector<std::unique_ptr<Link>> links;
    std::vector<Timer> timers;
    std::uint64_t discoveryGen = 0;

    // --- any thread ---

    void Post(std::function<void()> command) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping || wake[1] < 0) return;
            commands.push_back(std::move(command));
        }
        Wake();
    }
    void Wake() {
        char b = 1;
        // A full pipe already means "wake up".
        [[maybe_unused]] ssize_t n = write(wake[1], &b, 1);
    }
    void AdapterStateChanged(int state, int previous) override {
        events->StateChanged(state, previous);
        if (state == 13) Post([this] { AdapterOff(); });
    }
    void AdapterScanModeChanged(int mode, int previous) override {
        events->ScanModeChanged(mode, previous);
        Post([this] { Republish(); });
    }

    // --- I/O thread ---

    void After(int ms, std::function<void()> run) { timers.push_back({Clock::now() + std::chrono::milliseconds(ms), std::move(run)}); }

    void Run() {
        rendezvous = std::make_unique<Rendezvous>(options.rendezvousDir);
        if (!rendezvous->ok()) std::fprintf(stderr, "Bluetooth: rendezvous folder unusable: %s\n", rendezvous->error().c_str());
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
            adapter->CheckDiscoverableExpired();
            Reap();

            std::vector<pollfd> fds;
            fds.push_back({wake[0], POLLIN, 0});
            const bool listening = listenFd >= 0;
            if (listening) fds.push_back({listenFd, POLLIN, 0});
            const std::size_t firstLink = fds.size();
            for (auto& l : links) {
                short want = POLLIN;
                if (l->phase == Link::Phase::Connecting || l->pending() > 0) want |= POLLOUT;
                fds.push_back({l->fd, want, 0});
            }
            int n = poll(fds.data(), fds.size(), NextTimeoutMs());
            if (n < 0 && errno != EINTR) {
                std::fprintf(stderr, "Bluetooth: poll failed: %s\n", std::strerror(errno));
                break;
            }
            if (n <= 0) continue;
            if (fds[0].revents) DrainWake();
            if (listening && (fds[1].revents & POLLIN)) Accept();
            // Accept may have added links after these; they are polled next time round.
            for (std::size_t i = 0; i + firstLink < fds.size(); ++i)
                if (fds[firstLink + i].revents && !links[i]->dead) Service(*links[i], fds[firstLink + i].revents);
            Reap();
        }
        for (auto& l : links) Close(*l, false);
        links.clear();
        StopListening();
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
        if (auto d = adapter->discoverableDeadline()) next = std::min(next, *d);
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

    // Closing a link we were asked to close tells nobody; otherwise the bridge hears of it:
    // a connection attempt failed, or an open link went down.
    void Close(Link& l, bool report) {
        if (l.dead) return;
        if (report) {
            if (l.outgoing && l.phase != Link::Phase::Open)
                events->ConnectFailed(l.peerAddress);
            else if (l.phase == Link::Phase::Open)
                events->DeviceDisconnected(l.peerAddress);
        }
        close(l.fd);
        l.dead = true;
    }

    Link* OpenLink(const std::string& peer) {
        for (auto& l : links)
            if (!l->dead && l->phase == Link::Phase::Open && l->peerAddress == peer) return l.get();
        return nullptr;
    }

    void Service(Link& l, short revents) {
        if (l.phase == Link::Phase::Connecting) {
            if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
            int err = 0;
            socklen_t len = sizeof err;
            if (getsockopt(l.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
                Close(l, true);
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
                Close(l, true);
                return;
            }
            l.in.Feed(buf, static_cast<std::size_t>(n));
            std::string payload;
            for (;;) {
                FrameDecoder::Result r = l.in.Next(payload);
                if (r == FrameDecoder::Result::NeedMore) break;
                if (r == FrameDecoder::Result::TooLong) {
                    // The peer broke the framing: nothing it sends can be trusted now.
                    Close(l, true);
                    return;
                }
                HandleFrame(l, payload);
                if (l.dead) return;
            }
        }
    }

    void HandleFrame(Link& l, const std::string& payload) {
        if (l.phase == Link::Phase::Open) {
            events->MessageReceived(l.peerAddress, payload);
            return;
        }
        std::optional<Handshake> h = ParseHandshake(payload);
        if (l.outgoing) {
            if (!h || h->uuid != uuid || h->address != l.peerAddress) {
                Close(l, true);
                return;
            }
            l.peerName = h->name;
            l.phase = Link::Phase::Open;
            events->ConnectedToHost(l.peerAddress, l.peerName);
            rendezvous->AddPaired(address, {l.peerAddress, l.peerName});
            return;
        }
        // A client introducing itself: refused without a word when it is not one of ours,
        // claims our address or one already connected, or we stopped accepting.
        if (!h || h->uuid != uuid || !accepting || h->address == address || OpenLink(h->address)) {
            Close(l, false);
            return;
        }
        l.peerAddress = h->address;
        l.peerName = h->name;
        l.phase = Link::Phase::Open;
        Queue(l, HandshakeText(uuid, address, name));
        if (l.dead) return;
        events->DeviceConnected(l.peerAddress, l.peerName);
        rendezvous->AddPaired(address, {l.peerAddress, l.peerName});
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
                Close(l, true);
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

    void Accept() {
        for (;;) {
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            if (!accepting || links.size() >= static_cast<std::size_t>(MAX_LINKS)) {
                close(fd);
                continue;
            }
            auto l = std::make_unique<Link>();
            l->fd = fd;
            l->phase = Link::Phase::Handshake;
            l->deadline = Clock::now() + std::chrono::seconds(HANDSHAKE_SECONDS);
            links.push_back(std::move(l));
        }
    }

    bool Publish() {
        Rendezvous::Record r;
        r.address = address;
        r.name = name;
        r.uuid = uuid;
        r.port = port.load();
        r.discoverableUntilMs = adapter->discoverableUntilMs();
        r.pid = static_cast<long>(getpid());
        return rendezvous->Publish(r);
    }
    void Republish() {
        if (listenFd >= 0 && accepting) Publish();
    }
    void StopListening() {
        if (listenFd >= 0) {
            close(listenFd);
            listenFd = -1;
            rendezvous->Withdraw(address);
        }
        port = 0;
        accepting = false;
    }

    void StartHost() {
        if (adapter->state() != 12) {
            events->Error("Bluetooth", "startHost", "Bluetooth is off");
            return;
        }
        if (!rendezvous->ok()) {
            events->Error("Bluetooth", "startHost", "no rendezvous folder: " + rendezvous->error());
            return;
        }
        if (listenFd < 0) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in a = Loopback(0);
            socklen_t len = sizeof a;
            if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, MAX_LINKS) != 0 ||
                getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
                events->Error("Bluetooth", "startHost", std::string("listen failed: ") + std::strerror(errno));
                if (fd >= 0) close(fd);
                return;
            }
            listenFd = fd;
            port = ntohs(a.sin_port);
        }
        accepting = true;
        if (!Publish()) events->Error("Bluetooth", "startHost", "cannot write the rendezvous record");
    }

    void CancelHost() {
        StopListening();
        for (auto& l : links)
            if (!l->outgoing) Close(*l, false);
    }

    void StartClient(const std::string& host) {
        // One host at a time: a new attempt replaces the one under way.
        for (auto& l : links)
            if (l->outgoing) Close(*l, false);
        std::optional<Rendezvous::Record> record;
        if (adapter->state() == 12 && Rendezvous::IsAddress(host) && host != address) record = rendezvous->Find(host);
        int fd = record ? socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
        if (fd < 0) {
            events->ConnectFailed(host);
            return;
        }
        sockaddr_in a = Loopback(record->port);
        auto l = std::make_unique<Link>();
        l->fd = fd;
        l->outgoing = true;
        l->peerAddress = host;
        l->deadline = Clock::now() + std::chrono::seconds(HANDSHAKE_SECONDS);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            l->phase = Link::Phase::Handshake;
        } else if (errno == EINPROGRESS) {
            l->phase = Link::Phase::Connecting;
        } else {
            close(fd);
            events->ConnectFailed(host);
            return;
        }
        Link& link = *l;
        links.push_back(std::move(l));
        Queue(link, HandshakeText(uuid, address, name));
    }

    void Send(const std::vector<std::string>* to, const std::string& message) {
        std::optional<std::string> frame = FrameDecoder::Encode(message);
        if (!frame) {
            events->Error("Bluetooth", "sendMessage", "message too long: " + std::to_string(message.size()) + " bytes");
            return;
        }
        std::vector<Link*> targets;
        if (to) {
            for (const std::string& a : *to) {
                if (Link* l = OpenLink(a))
                    targets.push_back(l);
                else
                    events->Error("Bluetooth", "sendMessage", "connection to " + a + " closed");
            }
        } else {
            for (auto& l : links)
                if (!l->dead && l->phase == Link::Phase::Open) targets.push_back(l.get());
        }
        for (Link* l : targets) {
            if (l->dead) continue;
            if (l->pending() + frame->size() > MAX_PENDING_BYTES) {
                // A peer that stops reading is cut off rather than buffered for without end.
                events->Error("Bluetooth", "sendMessage", "send buffer full, connection to " + l->peerAddress + " closed");
                Close(*l, true);
                continue;
            }
            l->out += *frame;
            Flush(*l);
        }
    }

    void Discover() {
        if (adapter->state() != 12) {
            // Nothing can be found, but the screen still hears that the search is over.
            events->DiscoveryFinished();
            return;
        }
        std::uint64_t gen = ++discoveryGen;
        discovering = true;
        events->DiscoveryStarted();
        After(DISCOVERY_FOUND_MS, [this, gen] {
            if (gen != discoveryGen) return;
            const std::int64_t now = Rendezvous::NowMs();
            for (const Rendezvous::Record& r : rendezvous->LiveRecords())
                if (r.address != address && r.discoverableUntilMs > now) events->DeviceFound(r.address, r.name);
        });
        After(DISCOVERY_MS, [this, gen] {
            if (gen != discoveryGen) return;
            discovering = false;
            events->DiscoveryFinished();
        });
    }
    void CancelDiscovery() {
        if (!discovering) return;
        ++discoveryGen;
        discovering = false;
        events->DiscoveryFinished();
    }

    void QueryPaired() {
        if (adapter->state() != 12) return;
        for (const Rendezvous::Peer& p : rendezvous->Paired(address))
            if (auto r = rendezvous->Find(p.address)) events->QueryPairedDevice(p.address, r->name);
    }

    void AdapterOff() {
        for (auto& l : links) Close(*l, false);
        StopListening();
        ++discoveryGen;
        discovering = false;
    }
};

LocalBluetoothBackend::LocalBluetoothBackend(LocalBluetoothOptions options) : mIo(std::make_unique<Io>()) {
    mIo->name = Rendezvous::CleanName(options.name.empty() ? LocalBluetooth::DefaultName() : options.name);
    mIo->address = LocalBluetooth::AddressFor(mIo->name);
    mIo->adapter = LocalAdapter::For(mIo->address, options.adapterOn, options.scanMode, options.needsLocationPermission);
    mIo->options = std::move(options);
}

LocalBluetoothBackend::~LocalBluetoothBackend() { Clear(); }

void LocalBluetoothBackend::Initialize(std::shared_ptr<BluetoothEvents> events, const std::string&, const std::string& serviceUuid) {
    Io& io = *mIo;
    if (io.thread.joinable()) return;
    io.events = std::move(events);
    io.uuid = Lower(io.options.serviceUuid.empty() ? serviceUuid : io.options.serviceUuid);
    if (pipe2(io.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        io.wake[0] = io.wake[1] = -1;
        io.events->Error("Bluetooth", "initialize", std::string("no wake pipe: ") + std::strerror(errno));
        return;
    }
    if (io.options.lan) std::fprintf(stderr, "Bluetooth: LAN mode is not available; playing with games on this machine only\n");
    io.adapter->AddListener(&io);
    io.thread = std::thread([&io] { io.Run(); });
}

bool LocalBluetoothBackend::IsAvailable() { return true; }
int LocalBluetoothBackend::GetState() { return mIo->adapter->state(); }
int LocalBluetoothBackend::GetScanMode() { return mIo->adapter->scanMode(); }
bool LocalBluetoothBackend::IsDiscovering() { return mIo->discovering; }
std::string LocalBluetoothBackend::GetAddress() { return HIDDEN_ADDRESS; }
std::string LocalBluetoothBackend::GetName() { return mIo->name; }
const std::string& LocalBluetoothBackend::address() const { return mIo->address; }
int LocalBluetoothBackend::hostPort() const { return mIo->port; }

void LocalBluetoothBackend::RequestEnable() {
    Io* io = mIo.get();
    io->Post([io] {
        io->After(GRANT_MS, [io] {
            if (io->adapter->state() == 12)
                io->events->StateChanged(12, 12);  // the outcome always arrives, even with nothing to do
            else
                io->adapter->SetEnabled(true);
        });
    });
}

void LocalBluetoothBackend::RequestDiscoverable(int seconds) {
    // As Android reads the extra: out of range means the default.
    int duration = seconds <= 0 || seconds > 3600 ? 120 : seconds;
    Io* io = mIo.get();
    io->Post([io, duration] { io->After(GRANT_MS, [io, duration] { io->adapter->MakeDiscoverable(duration); }); });
}

void LocalBluetoothBackend::QueryPairedDevices() {
    Io* io = mIo.get();
    io->Post([io] { io->QueryPaired(); });
}

void LocalBluetoothBackend::DiscoverDevices() {
    Io* io = mIo.get();
    io->Post([io] { io->Discover(); });
}

void LocalBluetoothBackend::CancelDiscovery() {
    Io* io = mIo.get();
    io->Post([io] { io->CancelDiscovery(); });
}

void LocalBluetoothBackend::StartHost() {
    Io* io = mIo.get();
    io->Post([io] { io->StartHost(); });
}

void LocalBluetoothBackend::StopAcceptingNewConnectionsOnHost() {
    Io* io = mIo.get();
    io->Post([io] { io->StopListening(); });
}

void LocalBluetoothBackend::CancelHost() {
    Io* io = mIo.get();
    io->Post([io] { io->CancelHost(); });
}

void LocalBluetoothBackend::HostRemoveConnection(const std::string& address) {
    Io* io = mIo.get();
    io->Post([io, address] {
        for (auto& l : io->links)
            if (!l->outgoing && l->phase == Io::Link::Phase::Open && l->peerAddress == address) io->Close(*l, false);
    });
}

void LocalBluetoothBackend::StartClient(const std::string& address) {
    Io* io = mIo.get();
    io->Post([io, address] { io->StartClient(address); });
}

void LocalBluetoothBackend::CancelClient() {
    Io* io = mIo.get();
    io->Post([io] {
        for (auto& l : io->links)
            if (l->outgoing) io->Close(*l, false);
    });
}

void LocalBluetoothBackend::SendMessageToAll(const std::string& message) {
    Io* io = mIo.get();
    io->Post([io, message] { io->Send(nullptr, message); });
}

void LocalBluetoothBackend::SendMessage(const std::vector<std::string>& addresses, const std::string& message) {
    Io* io = mIo.get();
    io->Post([io, addresses, message] { io->Send(&addresses, message); });
}

bool LocalBluetoothBackend::DoNeedLocationPermission() { return mIo->adapter->needsLocationPermission(); }

void LocalBluetoothBackend::RequestLocationPermission() {
    Io* io = mIo.get();
    io->Post([io] { io->After(GRANT_MS, [io] { io->adapter->GrantLocationPermission(); }); });
}

void LocalBluetoothBackend::Clear() {
    Io& io = *mIo;
    if (io.thread.joinable()) {
        // First stop hearing the adapter (this waits for a change being told right now).
        io.adapter->RemoveListener(&io);
        {
            std::lock_guard<std::mutex> lock(io.mutex);
            io.stopping = true;
        }
        io.Wake();
        io.thread.join();
    }
    for (int& fd : io.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace quenlit::platform
