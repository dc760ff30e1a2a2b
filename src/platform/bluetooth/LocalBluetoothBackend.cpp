/*
 * Runs a virtual Bluetooth device over sockets, with one I/O thread doing the network work. Most
 * public requests post a task to that thread, so links, listening socket and search results need
 * no lock; simple questions are answered directly from atomics, the adapter or fixed values. A
 * host listens and publishes a record; a client looks the record up, connects and sends a
 * handshake, the host answers with its own, and the client's next message makes it a joined
 * player. Initialize starts the thread and Clear stops it.
 */
#include "platform/bluetooth/LocalBluetoothBackend.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>

#include "platform/AndroidCodes.h"
#include "platform/bluetooth/BluetoothEvents.h"
#include "platform/bluetooth/LocalAdapter.h"
#include "platform/bluetooth/Rendezvous.h"
#include "platform/net/LanDiscovery.h"
#include "platform/net/LinkLoop.h"
#include "platform/net/RecordText.h"

namespace quenlit::platform {

namespace {

constexpr const char* HANDSHAKE_HEADER = "quenlit-bluetooth 1";
constexpr const char* HIDDEN_ADDRESS = "02:00:00:00:00:00";

// UUIDs are compared as text, so both sides are lowered first: "5A1F" and "5a1f" then match. The
// cast matters because tolower is undefined for negative char values.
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
    return RecordText::Write(HANDSHAKE_HEADER, {{"uuid", uuid}, {"address", address}, {"name", name}});
}

// Yields nothing when the text is no such record or the address is malformed, so callers have one
// check for a bad handshake.
std::optional<Handshake> ParseHandshake(const std::string& text) {
    auto f = RecordText::Read(text, HANDSHAKE_HEADER, {"uuid", "address", "name"});
    if (!f || !Rendezvous::IsAddress(f->at("address"))) return std::nullopt;
    return Handshake{Lower(f->at("uuid")), f->at("address"), Rendezvous::CleanName(f->at("name"))};
}

}  // namespace

struct LocalBluetoothBackend::Io : LinkLoop, LocalAdapter::Listener {
    // An outgoing link becomes Open on the host's handshake. An incoming one goes to Joining on
    // the client's handshake and to Open on the message after it.
    struct Link : LinkLoop::Link {
        bool outgoing = false;  // we connected to a host; peer: the host we asked for (incoming: set by its handshake)
        std::string peerName;
        bool paired = false;
    };
    // The cast holds because both places that make links, Accept and StartClient, make this type.
    static Link& As(LinkLoop::Link& l) { return static_cast<Link&>(l); }

    Io() : LinkLoop("Bluetooth", {MAX_LINKS, MAX_WAITING, MAX_PENDING_BYTES, ACCEPT_HANDSHAKE_MS}) {}

    LocalBluetoothOptions options;
    std::string address;
    std::string name;
    std::string uuid;
    std::shared_ptr<LocalAdapter> adapter;
    std::shared_ptr<BluetoothEvents> events;

    // Shared with the main thread.
    std::atomic<bool> discovering{false};
    // 0 while not listening; written on the I/O thread and read by hostPort() from the caller's.
    std::atomic<int> port{0};

    // The I/O thread's own.
    std::unique_ptr<LanDiscovery> lan;  // LAN mode only
    std::unique_ptr<Rendezvous> rendezvous;
    int listenFd = -1;
    bool accepting = false;
    // The number of the current search. Delayed tasks remember the number they were scheduled
    // under and do nothing once it has moved on.
    std::uint64_t discoveryGen = 0;
    std::set<std::string> found;  // told in this search

    // --- any thread ---

    void AdapterStateChanged(int state, int previous) override {
        events->StateChanged(state, previous);
        // This runs under the adapter's lock, on whatever thread made the change. The work is
        // posted because it touches the links, which belong to the I/O thread.
        if (state == BluetoothAdapter::STATE_TURNING_OFF) Post([this] { AdapterOff(); });
    }
    void AdapterScanModeChanged(int mode, int previous) override {
        events->ScanModeChanged(mode, previous);
        // Republish asks the adapter for its discoverable time, which takes the lock held right
        // now; calling it directly would deadlock.
        Post([this] { Republish(); });
    }

    // --- I/O thread ---

    void Run() {
        if (options.lan) lan = LanDiscovery::For<Rendezvous>("bluetooth", options.lanInterface, "Bluetooth");
        // Made after lan because it is given a raw pointer to it. The members are declared in the
        // same order, so lan is also destroyed later.
        rendezvous = std::make_unique<Rendezvous>(options.rendezvousDir, lan.get());
        if (!rendezvous->ok()) std::fprintf(stderr, "Bluetooth: rendezvous folder unusable: %s\n", rendezvous->error().c_str());
        Loop();
        // Withdraws the published record when the loop ends, so other games do not go on finding a
        // host that is gone.
        StopListening();
    }

    void EachTurn() override {
        adapter->CheckDiscoverableExpired();
        if (lan) lan->Tick(Clock::now());
    }
    // The earlier of the two times EachTurn has to act on. With the discoverable period ending in
    // 20 s and the LAN due in 2 s it gives the 2 s; with neither there is no deadline.
    std::optional<Clock::time_point> NextDeadline() const override {
        std::optional<Clock::time_point> next = adapter->discoverableDeadline();
        if (lan) next = next ? std::min(*next, lan->NextDeadline()) : lan->NextDeadline();
        return next;
    }
    std::vector<int> Listeners() const override {
        std::vector<int> fds;
        if (listenFd >= 0) fds.push_back(listenFd);
        if (lan && lan->fd() >= 0) fds.push_back(lan->fd());
        return fds;
    }
    void ListenerReady(int fd) override {
        if (fd == listenFd) Accept();
        if (lan && fd == lan->fd()) lan->Readable(Clock::now());
    }
    void SendError(const std::string& text) override { events->Error("Bluetooth", "sendMessage", text); }

    // A connection attempt failed, or an open link went down.
    void LinkLost(LinkLoop::Link& base) override {
        // An incoming link lost before it was Open is reported to nobody, since the game was never
        // told of it.
        Link& l = As(base);
        if (l.outgoing && l.phase != Link::Phase::Open)
            events->ConnectFailed(l.peer);
        else if (l.phase == Link::Phase::Open)
            events->DeviceDisconnected(l.peer);
    }

    void HandleFrame(LinkLoop::Link& base, const std::string& payload) override {
        Link& l = As(base);
        if (l.phase == Link::Phase::Joining) {
            // A client's first message is its hello: only now has a game joined (unless the
            // host stopped taking new ones meanwhile).
            if (!accepting || !RoomToOpen()) return Close(l, false);
            l.phase = Link::Phase::Open;
            events->DeviceConnected(l.peer, l.peerName);
        }
        // Not an else: the message that completes joining falls through to here and is delivered
        // right after DeviceConnected.
        if (l.phase == Link::Phase::Open) {
            events->MessageReceived(l.peer, payload);
            return;
        }
        std::optional<Handshake> h = ParseHandshake(payload);
        if (l.outgoing) {
            // The answer must come from the very host asked for: a matching service alone is not
            // enough, as another game may be listening at the recorded port.
            if (!h || h->uuid != uuid || h->address != l.peer) {
                Close(l, true);
                return;
            }
            l.peerName = h->name;
            l.phase = Link::Phase::Open;
            events->ConnectedToHost(l.peer, l.peerName);
            rendezvous->AddPaired(address, {l.peer, l.peerName});
            return;
        }
        // A client introducing itself: refused without a word when it is not one of ours,
        // claims our address or one already connected, or we stopped accepting.
        if (!h || h->uuid != uuid || !accepting || h->address == address || OpenLink(h->address)) {
            Close(l, false);
            return;
        }
        // Of two that claim one address before either joined, the later one stands: a
        // stranger holding a name cannot keep its owner out.
        for (auto& other : links)
            if (other.get() != &l && !other->dead && other->phase == Link::Phase::Joining && other->peer == h->address) Close(*other, false);
        // From here on the link goes by the claimed address: reports, HostRemoveConnection and the
        // duplicate checks above all compare it.
        l.peer = h->address;
        l.peerName = h->name;
        StartJoining(l, JOIN_SECONDS);
        Queue(l, HandshakeText(uuid, address, name));
    }

    // The game writes to a client only once it took it into the match: that is when the
    // host counts it as paired, so strangers that merely got through the handshake never
    // push a real device off the paired list.
    void Addressed(LinkLoop::Link& base) override {
        Link& l = As(base);
        // Outgoing links were paired when the host's handshake arrived; the flag keeps an incoming
        // one from being written again with each message.
        if (l.outgoing || l.paired) return;
        l.paired = true;
        rendezvous->AddPaired(address, {l.peer, l.peerName});
    }

    void Accept() {
        LinkLoop::Accept(listenFd, [this]() -> std::unique_ptr<LinkLoop::Link> {
            if (!accepting) return nullptr;
            return std::make_unique<Link>();
        });
    }

    // True picks our own link to a host, false the clients of our host. Close is called while
    // walking the list, which relies on it not removing elements from links.
    void CloseLinks(bool outgoing) {
        for (auto& l : links)
            if (As(*l).outgoing == outgoing) Close(*l, false);
    }

    bool Publish() {
        Rendezvous::Record r;
        r.address = address;
        r.name = name;
        r.uuid = uuid;
        r.port = port.load();
        // 0 when not discoverable. The record is published all the same: discovery skips such a
        // host, but a client that knows the address can still find and reach it.
        r.discoverableUntilMs = adapter->discoverableUntilMs();
        r.pid = static_cast<long>(getpid());
        return rendezvous->Publish(r);
    }
    // A scan mode change may arrive at any time; without this check it would advertise a host that
    // is not listening.
    void Republish() {
        if (listenFd >= 0 && accepting) Publish();
    }
    // May be called when nothing is listening. Links stay as they are: joined clients play on,
    // while one still joining is turned away at its first message because accepting is false.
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
        if (adapter->state() != BluetoothAdapter::STATE_ON) {
            events->Error("Bluetooth", "startHost", "Bluetooth is off");
            return;
        }
        if (!rendezvous->ok()) {
            events->Error("Bluetooth", "startHost", "no rendezvous folder: " + rendezvous->error());
            return;
        }
        // A repeated call keeps the open socket and its port and only publishes again. After
        // StopListening there is no socket, so a new one is opened.
        if (listenFd < 0) {
            std::optional<std::uint32_t> ip = lan ? lan->BindAddress() : LOOPBACK;
            if (!ip) {
                events->Error("Bluetooth", "startHost", "no IPv4 address on " + options.lanInterface);
                return;
            }
            std::string why;
            int bound = 0;
            int fd = Listen(*ip, 0, MAX_LINKS, false, bound, why);
            if (fd < 0) {
                events->Error("Bluetooth", "startHost", "listen failed: " + why);
                return;
            }
            listenFd = fd;
            // The port actually bound goes into the record, which is where clients learn it.
            port = bound;
        }
        accepting = true;
        if (!Publish()) events->Error("Bluetooth", "startHost", "cannot write the rendezvous record");
    }

    // Goes further than StopListening alone by also dropping the clients; a link of ours to
    // another host is left open.
    void CancelHost() {
        StopListening();
        CloseLinks(false);
    }

    void StartClient(const std::string& host) {
        // One host at a time: a new attempt replaces the one under way.
        CloseLinks(true);
        // Stays empty when the adapter is off, the address is malformed or our own, or no record
        // is found, so all these cases end in the same ConnectFailed.
        std::optional<Rendezvous::Record> record;
        if (adapter->state() == BluetoothAdapter::STATE_ON && Rendezvous::IsAddress(host) && host != address) record = rendezvous->Find(host);
        if (!record) {
            events->ConnectFailed(host);
            return;
        }
        auto l = std::make_unique<Link>();
        l->outgoing = true;
        l->peer = host;
        l->deadline = Clock::now() + std::chrono::seconds(HANDSHAKE_SECONDS);
        int err = 0;
        LinkLoop::Link* link = Connect(std::move(l), record->ip, record->port, err);
        if (!link) {
            events->ConnectFailed(host);
            return;
        }
        // The client speaks first; a host answers only a handshake it accepts.
        Queue(*link, HandshakeText(uuid, address, name));
    }

    void Discover() {
        if (adapter->state() != BluetoothAdapter::STATE_ON) {
            // Nothing can be found, but the screen still hears that the search is over.
            events->DiscoveryFinished();
            return;
        }
        // A search started during another takes over: the older one's tasks see a different number
        // and drop out, so DiscoveryFinished comes once, for the new search.
        std::uint64_t gen = ++discoveryGen;
        discovering = true;
        found.clear();
        events->DiscoveryStarted();
        if (lan) lan->Ask();
        // On the LAN, hosts are heard as their announcements arrive: looked for again
        // through the search, each told once.
        for (int at = DISCOVERY_FOUND_MS; at < DISCOVERY_MS && (at == DISCOVERY_FOUND_MS || lan); at += DISCOVERY_FOUND_MS) {
            // If DISCOVERY_FOUND_MS were 1000 and DISCOVERY_MS 3500, LAN mode would look at 1000,
            // 2000 and 3000 ms, and local mode at 1000 only.
            After(at, [this, gen] {
                if (gen != discoveryGen) return;
                // Our own record is left out, and so is a host whose time is over; one that is not
                // discoverable carries 0 and fails the same test.
                const std::int64_t now = Rendezvous::NowMs();
                for (const Rendezvous::Record& r : rendezvous->LiveRecords())
                    if (r.address != address && r.discoverableUntilMs > now && found.insert(r.address).second) events->DeviceFound(r.address, r.name);
            });
        }
        After(DISCOVERY_MS, [this, gen] {
            if (gen != discoveryGen) return;
            discovering = false;
            events->DiscoveryFinished();
        });
    }
    void CancelDiscovery() {
        if (!discovering) return;
        // Without this the end task already scheduled would report DiscoveryFinished a second
        // time.
        ++discoveryGen;
        discovering = false;
        events->DiscoveryFinished();
    }

    void QueryPaired() {
        if (adapter->state() != BluetoothAdapter::STATE_ON) return;
        // Only paired devices with a record to be found now are reported, under the name in that
        // record instead of the stored one.
        for (const Rendezvous::Peer& p : rendezvous->Paired(address))
            if (auto r = rendezvous->Find(p.address)) events->QueryPairedDevice(p.address, r->name);
    }

    // Closes links in both directions. Hosting does not resume when the adapter comes back on:
    // Republish needs an open socket, so StartHost must be called again.
    void AdapterOff() {
        for (auto& l : links) Close(*l, false);
        StopListening();
        ++discoveryGen;
        discovering = false;
    }
};

LocalBluetoothBackend::LocalBluetoothBackend(LocalBluetoothOptions options) : mIo(std::make_unique<Io>()) {
    // The address is derived from the cleaned name, so backends with the same name in one process
    // share an address and thereby one adapter. The options are moved last because the lines
    // before still read them.
    mIo->name = Rendezvous::CleanName(options.name.empty() ? LocalBluetooth::DefaultName() : options.name);
    mIo->address = LocalBluetooth::AddressFor(mIo->name);
    mIo->adapter = LocalAdapter::For(mIo->address, options.adapterOn, options.scanMode, options.needsLocationPermission);
    mIo->options = std::move(options);
}

LocalBluetoothBackend::~LocalBluetoothBackend() { Clear(); }

void LocalBluetoothBackend::Initialize(std::shared_ptr<BluetoothEvents> events, const std::string&, const std::string& serviceUuid) {
    Io& io = *mIo;
    // A second call while running is ignored, and the first event queue and UUID stay in use.
    if (io.running()) return;
    io.events = std::move(events);
    io.uuid = Lower(io.options.serviceUuid.empty() ? serviceUuid : io.options.serviceUuid);
    std::string why;
    if (!io.OpenWake(why)) {
        io.events->Error("Bluetooth", "initialize", "no wake pipe: " + why);
        return;
    }
    // Comes after OpenWake, since an adapter change posts to the loop at once, and after events is
    // set, since it is reported there.
    io.adapter->AddListener(&io);
    io.Start([&io] { io.Run(); });
}

bool LocalBluetoothBackend::IsAvailable() { return true; }
int LocalBluetoothBackend::GetState() { return mIo->adapter->state(); }
int LocalBluetoothBackend::GetScanMode() { return mIo->adapter->scanMode(); }
bool LocalBluetoothBackend::IsDiscovering() { return mIo->discovering; }
std::string LocalBluetoothBackend::GetAddress() { return HIDDEN_ADDRESS; }
std::string LocalBluetoothBackend::GetName() { return mIo->name; }
const std::string& LocalBluetoothBackend::address() const { return mIo->address; }
int LocalBluetoothBackend::hostPort() const { return mIo->port; }

// The task captures a raw Io pointer, as do the requests below; this holds because the destructor
// calls Clear before mIo is released. The delay is set from within a posted task, on the I/O
// thread.
void LocalBluetoothBackend::RequestEnable() {
    Io* io = mIo.get();
    io->Post([io] {
        io->After(GRANT_MS, [io] {
            if (io->adapter->state() == BluetoothAdapter::STATE_ON)
                io->events->StateChanged(BluetoothAdapter::STATE_ON, BluetoothAdapter::STATE_ON);  // the outcome always arrives, even with nothing to do
            else
                io->adapter->SetEnabled(true);
        });
    });
}

void LocalBluetoothBackend::RequestDiscoverable(int seconds) {
    // As Android reads the extra: out of range means the default.
    int duration = seconds <= 0 || seconds > BluetoothAdapter::MAX_DISCOVERABLE_SECONDS ? BluetoothAdapter::DEFAULT_DISCOVERABLE_SECONDS : seconds;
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

// Affects only clients that have joined; one still in its handshake or joining keeps its link.
void LocalBluetoothBackend::HostRemoveConnection(const std::string& address) {
    Io* io = mIo.get();
    io->Post([io, address] {
        for (auto& l : io->links)
            if (!Io::As(*l).outgoing && l->phase == Io::Link::Phase::Open && l->peer == address) io->Close(*l, false);
    });
}

void LocalBluetoothBackend::StartClient(const std::string& address) {
    Io* io = mIo.get();
    io->Post([io, address] { io->StartClient(address); });
}

void LocalBluetoothBackend::CancelClient() {
    Io* io = mIo.get();
    io->Post([io] { io->CloseLinks(true); });
}

void LocalBluetoothBackend::SendMessageToAll(const std::string& message) {
    Io* io = mIo.get();
    io->Post([io, message] { io->Send(nullptr, message); });
}

// The task runs after this call has returned, so it takes its own copies of the addresses and the
// text.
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
    // First stop hearing the adapter (this waits for a change being told right now).
    if (io.running()) io.adapter->RemoveListener(&io);
    // Comes last, so no adapter change can post to a loop that has stopped. The destructor calls
    // Clear again, and the check above then skips a listener already removed.
    io.Stop();
}

}  // namespace quenlit::platform
