/*
 * Does the work of one virtual device on its I/O thread: switching Wi-Fi, searching, forming a
 * group and carrying match messages. Run prepares the rendezvous and then stays in LinkLoop's
 * loop, which hands events to ListenerReady, HandleFrame, ConnectError and LinkLost. A group comes
 * first, through CreateGroup or through Connect and the peer's AnswerNegotiation; then the owner
 * uses StartHost and the member StartClient. Publish keeps the device's record in step with its
 * group and ports. Delayed search and connection jobs carry a generation number, so raising
 * discoveryGen or clientGen makes older ones do nothing.
 */
#include "platform/wifip2p/LocalWifiP2pDevice.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/AndroidCodes.h"
#include "platform/net/LanDiscovery.h"
#include "platform/net/LocalAddress.h"
#include "platform/net/RecordText.h"
#include "platform/wifip2p/LocalWifiP2pBackend.h"
#include "platform/wifip2p/WifiP2pEvents.h"
#include "platform/wifip2p/WifiRendezvous.h"

namespace quenlit::platform {

namespace {

// RecordText::Read wants the header exactly, so a negotiation text arriving on the match socket,
// or the reverse, is refused, as is a peer with another version number.
constexpr const char* LINK_HEADER = "quenlit-wifi 1";
constexpr const char* GROUP_HEADER = "quenlit-wifi-group 1";

constexpr int WIFI_DISABLING = WifiManager::WIFI_STATE_DISABLING, WIFI_DISABLED = WifiManager::WIFI_STATE_DISABLED;
constexpr int WIFI_ENABLING = WifiManager::WIFI_STATE_ENABLING, WIFI_ENABLED = WifiManager::WIFI_STATE_ENABLED;
constexpr int DISCOVERY_STOPPED = WifiP2pManager::WIFI_P2P_DISCOVERY_STOPPED, DISCOVERY_STARTED = WifiP2pManager::WIFI_P2P_DISCOVERY_STARTED;
constexpr int REASON_ERROR = WifiP2pManager::ERROR, REASON_BUSY = WifiP2pManager::BUSY;
constexpr int DEVICE_AVAILABLE = WifiP2pDevice::AVAILABLE, DEVICE_UNAVAILABLE = WifiP2pDevice::UNAVAILABLE;

using Fields = RecordText::Fields;

// Both directions use this form. "host" is the group owner's address each time: the client names
// the host it is looking for, and the host repeats its own address.
std::string LinkHandshake(const std::string& address, const std::string& name, const std::string& host) {
    return RecordText::Write(LINK_HEADER, {{"address", address}, {"name", name}, {"host", host}});
}

// Port 0 is refused although Listen accepts it for the negotiation socket. There the system may
// pick a port, because the record tells peers which one; a match port is agreed between the games.
bool ValidPort(int port) { return port >= 1 && port <= 65535; }

}  // namespace

LocalWifiP2pDevice::LocalWifiP2pDevice()
    : LinkLoop("Wi-Fi Direct", {LocalWifiP2pBackend::MAX_LINKS, LocalWifiP2pBackend::MAX_WAITING, LocalWifiP2pBackend::MAX_PENDING_BYTES,
                                LocalWifiP2pBackend::ACCEPT_HANDSHAKE_MS}) {}

// Stops the thread before the state it works on goes.
LocalWifiP2pDevice::~LocalWifiP2pDevice() { Stop(); }

void LocalWifiP2pDevice::SendError(const std::string& text) { events->Error("WifiP2p", "sendMessage", text); }

int LocalWifiP2pDevice::Listen(int port, int& boundPort, std::string& why) {
    // Loopback keeps the sockets on this machine; LAN mode binds to the address LanDiscovery
    // gives. When there is none, -1 is returned with `why` filled in, the same way callers learn
    // of a failed socket.
    std::optional<std::uint32_t> ip = lan ? lan->BindAddress() : LOOPBACK;
    if (!ip) {
        why = "no IPv4 address on " + options.lanInterface;
        return -1;
    }
    return LinkLoop::Listen(*ip, port, LocalWifiP2pBackend::MAX_LINKS, true, boundPort, why);
}

void LocalWifiP2pDevice::Enable() {
    After(LocalWifiP2pBackend::ENABLE_MS, [this] {
        // Checked when the job runs, since Wi-Fi may have been switched during the wait. A device
        // that is already on still reports "enabled", so the game gets an answer to its request.
        if (wifiOn)
            events->WifiStateChanged(WIFI_ENABLED, WIFI_ENABLED);
        else
            SwitchOn(true);
    });
}

// Touches only clients that have joined; one still in its handshake is unknown to the game.
// Nothing is reported, as the host asked for the removal itself.
void LocalWifiP2pDevice::RemoveClient(const std::string& peer) {
    for (auto& l : links)
        if (As(*l).kind == Link::Kind::FromClient && l->phase == Link::Phase::Open && l->peer == peer) Close(*l, false);
}

void LocalWifiP2pDevice::Run(bool startOn) {
    // The LAN object has to exist before the rendezvous, which is given a pointer to it.
    if (options.lan) lan = LanDiscovery::For<WifiRendezvous>("wifi", options.lanInterface, "Wi-Fi Direct");
    rendezvous = std::make_unique<WifiRendezvous>(options.rendezvousDir, lan.get());
    if (!rendezvous->ok()) std::fprintf(stderr, "Wi-Fi Direct: rendezvous folder unusable: %s\n", rendezvous->error().c_str());
    // Switched on without state reports, because Initialized just below carries the starting
    // state. It comes first so that both reports see the final wifiOn.
    if (startOn) SwitchOn(false);
    events->Initialized(wifiOn ? WIFI_ENABLED : WIFI_DISABLED, true);
    events->ThisDeviceChanged(wifiOn ? DEVICE_AVAILABLE : DEVICE_UNAVAILABLE, name, address, false);
    Loop();
    // Reached once the loop has ended. Closing the sockets and withdrawing the record on this same
    // thread means no job can publish the device again afterwards.
    CloseListener(hostFd, hostPort);
    CloseListener(controlFd, controlPort);
    rendezvous->Withdraw(address);
}

std::vector<int> LocalWifiP2pDevice::Listeners() const {
    std::vector<int> fds;
    if (controlFd >= 0) fds.push_back(controlFd);
    if (hostFd >= 0) fds.push_back(hostFd);
    if (lan && lan->fd() >= 0) fds.push_back(lan->fd());
    return fds;
}

void LocalWifiP2pDevice::ListenerReady(int fd) {
    // The socket decides the link's kind, and the kind decides in HandleFrame how its first frame
    // is read.
    if (fd == controlFd) Accept(controlFd, Link::Kind::ControlIn);
    if (fd == hostFd) Accept(hostFd, Link::Kind::FromClient);
    if (lan && fd == lan->fd()) lan->Readable(Clock::now());
}

void LocalWifiP2pDevice::EachTurn() {
    if (lan) lan->Tick(Clock::now());
}

std::optional<LinkLoop::Clock::time_point> LocalWifiP2pDevice::NextDeadline() const {
    if (lan) return lan->NextDeadline();
    return std::nullopt;
}

// A negotiation or a connection attempt failed, or the peers changed.
void LocalWifiP2pDevice::LinkLost(LinkLoop::Link& base) {
    Link& l = As(base);
    // The order of these cases matters: a link to the host that was already open must count as a
    // change of peers, not as a failed connection. An incoming negotiation, or a client that had
    // not joined yet, matches no case and ends silently.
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

void LocalWifiP2pDevice::CloseAll(std::initializer_list<Link::Kind> kinds) {
    // Close is called while `links` is being walked, here and in SwitchOff and RemoveClient, so it
    // must not erase entries from the list itself.
    for (auto& l : links)
        if (std::find(kinds.begin(), kinds.end(), As(*l).kind) != kinds.end()) Close(*l, false);
}

void LocalWifiP2pDevice::CloseListener(int& fd, int& port) {
    // Leaves -1 and 0 behind, the values that mean "not listening" to Listeners, HandleFrame and
    // Publish. A listener that is already closed passes through unharmed.
    if (fd >= 0) close(fd);
    fd = -1;
    port = 0;
}

void LocalWifiP2pDevice::Publish() {
    // Callers need not check the switch: a device that is off is never listed, even when a group
    // change asks for it.
    if (!wifiOn) return;
    WifiRendezvous::Record r;
    r.address = address;
    r.name = name;
    r.pid = static_cast<long>(getpid());
    r.groupOwner = group == Group::Owner;
    r.hostPort = hostPort;
    r.controlPort = controlPort;
    // A record without a negotiation port would give peers nothing to connect to, so none is
    // written. A hostPort of 0, by contrast, is normal and means that no match is hosted yet.
    if (controlPort > 0) rendezvous->Publish(r);
}

// `owner` is our own address for Owner, the peer's for Member and empty for None. Publishing here
// keeps the record from lagging behind the group.
void LocalWifiP2pDevice::SetGroup(Group g, const std::string& owner) {
    group = g;
    groupOwner = owner;
    Publish();
}

void LocalWifiP2pDevice::SwitchOn(bool report) {
    if (wifiOn) return;
    if (report) events->WifiStateChanged(WIFI_ENABLING, WIFI_DISABLED);
    // Set before Publish, which does nothing while Wi-Fi is off.
    wifiOn = true;
    std::string why;
    // Port 0 lets the system choose, so several devices on one machine do not collide. A failure
    // is reported, but Wi-Fi still counts as on.
    controlFd = Listen(0, controlPort, why);
    if (controlFd < 0) events->Error("WifiP2p", "enableWifi", "no negotiation socket: " + why);
    Publish();
    if (report) events->WifiStateChanged(WIFI_ENABLED, WIFI_ENABLING);
}

// Off: every connection dropped without a report (the game hears that Wi-Fi is off),
// the group left, the device unlisted. `finish` reports the final "disabled" too.
void LocalWifiP2pDevice::SwitchOff(bool finish) {
    if (!wifiOn) return;
    events->WifiStateChanged(WIFI_DISABLING, WIFI_ENABLED);
    // Makes a waiting retry of ConnectToHost give up; otherwise it would open a connection after
    // Wi-Fi went off.
    ++clientGen;
    for (auto& l : links) Close(*l, false);
    CloseListener(hostFd, hostPort);
    CloseListener(controlFd, controlPort);
    rendezvous->Withdraw(address);
    group = Group::None;
    groupOwner.clear();
    // A search held by a pause is forgotten too, so it does not start by itself once Wi-Fi is
    // back.
    discoveryHeld = false;
    if (discovering) {
        // The search's timers are still pending. With the old generation they do nothing, so
        // "stopped" is reported once, here.
        ++discoveryGen;
        discovering = false;
        events->DiscoveryChanged(DISCOVERY_STOPPED);
    }
    wifiOn = false;
    if (finish) events->WifiStateChanged(WIFI_DISABLED, WIFI_DISABLING);
}

// Plays the states out over a second: disabling at once, disabled at 250 ms, enabling at 500 ms,
// enabled at 1000 ms. Wi-Fi really is off from the first step, so a search, connect or group
// request in between fails as busy. When Wi-Fi was already off, this is a plain switch-on.
void LocalWifiP2pDevice::Restart() {
    if (wifiOn) {
        SwitchOff(false);
        After(250, [this] { events->WifiStateChanged(WIFI_DISABLED, WIFI_DISABLING); });
        After(500, [this] { events->WifiStateChanged(WIFI_ENABLING, WIFI_DISABLED); });
        After(1000, [this] {
            // Something else may have switched Wi-Fi on within that second. Going on would
            // overwrite controlFd and lose the open negotiation socket.
            if (wifiOn) return;
            SwitchOnQuietly();
            events->WifiStateChanged(WIFI_ENABLED, WIFI_ENABLING);
        });
    } else {
        SwitchOn(true);
    }
}

// Call it only while Wi-Fi is off, as it does not check. It reports no states because Restart does
// that on its own schedule, and a socket error is filed under "restartWifi".
void LocalWifiP2pDevice::SwitchOnQuietly() {
    wifiOn = true;
    std::string why;
    controlFd = Listen(0, controlPort, why);
    if (controlFd < 0) events->Error("WifiP2p", "restartWifi", "no negotiation socket: " + why);
    Publish();
}

// Peers are reported at 300 and 900 ms, and the search ends at 2000 ms. Starting again during a
// search takes a new generation, so the old timers lapse and the full time runs anew.
void LocalWifiP2pDevice::StartDiscovery() {
    const std::uint64_t gen = ++discoveryGen;
    discovering = true;
    events->DiscoveryChanged(DISCOVERY_STARTED);
    if (lan) lan->Ask();
    // Peers are reported more than once in a search, as the radio hears them again.
    After(LocalWifiP2pBackend::DISCOVERY_FOUND_MS, [this, gen] { ReportPeers(gen); });
    After(LocalWifiP2pBackend::DISCOVERY_FOUND_MS * 3, [this, gen] { ReportPeers(gen); });
    After(LocalWifiP2pBackend::DISCOVERY_MS, [this, gen] {
        if (gen != discoveryGen) return;
        discovering = false;
        events->DiscoveryChanged(DISCOVERY_STOPPED);
    });
}

void LocalWifiP2pDevice::ReportPeers(std::uint64_t gen) {
    if (gen != discoveryGen) return;
    // The live records can include our own, which is told apart by its address. A peer that stays
    // listed is reported in both rounds, so the receiver must cope with repeats.
    for (const WifiRendezvous::Record& r : rendezvous->LiveRecords())
        if (r.address != address) events->DeviceFound(r.address, r.name);
}

void LocalWifiP2pDevice::Discover() {
    if (!wifiOn) {
        events->Failure("discoverPeers", REASON_BUSY);
        return;
    }
    // While paused, the request is neither refused nor reported as started: it is remembered, and
    // Pause(false) starts it if Wi-Fi is on.
    if (paused) {
        discoveryHeld = true;
        return;
    }
    StartDiscovery();
}

void LocalWifiP2pDevice::StopDiscovery() {
    // Cleared even when nothing is running; otherwise returning from a pause would start a search
    // the game has already ended.
    discoveryHeld = false;
    if (!discovering) return;
    ++discoveryGen;
    discovering = false;
    events->DiscoveryChanged(DISCOVERY_STOPPED);
}

// Pausing reports no "stopped". On return the search starts from the beginning, with its full time
// and a new "started" report, whatever part of it had already run.
void LocalWifiP2pDevice::Pause(bool on) {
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

void LocalWifiP2pDevice::CreateGroup() {
    // A member has to leave its group first. An existing owner passes, keeps its group and is
    // simply told of it again.
    if (!wifiOn || group == Group::Member) {
        events->Failure("createGroup", REASON_BUSY);
        return;
    }
    // The record shows the ownership before the game hears of it, so a peer that looks us up from
    // then on joins without negotiating.
    SetGroup(Group::Owner, address);
    events->GroupFormed(true, address);
}

// Settles the request from our own state or the peer's record where that is enough, and opens a
// negotiation only when the two sides have to agree on an owner.
void LocalWifiP2pDevice::Connect(const std::string& peer) {
    if (!wifiOn) return events->Failure("connect", REASON_BUSY);
    if (!LocalAddress::IsAddress(peer) || peer == address) return events->Failure("connect", REASON_ERROR);
    // One negotiation at a time, so an answer belongs to one request. Dead links may still be in
    // the list and do not count.
    for (auto& l : links)
        if (!l->dead && As(*l).kind == Link::Kind::ControlOut) return events->Failure("connect", REASON_BUSY);
    if (group == Group::Member) {
        // Connecting again to the owner we already have is answered as a success, with no new
        // connection.
        if (peer == groupOwner) return events->GroupFormed(false, peer);
        return events->Failure("connect", REASON_BUSY);
    }
    std::optional<WifiRendezvous::Record> record = rendezvous->Find(peer);
    if (!record) return events->Failure("connect", REASON_ERROR);
    // A listed owner is joined without asking; it first hears from us when StartClient connects.
    // If we own a group too, this shortcut is skipped and the peer decides: it answers busy if it
    // still owns one.
    if (record->groupOwner && group != Group::Owner) {
        SetGroup(Group::Member, peer);
        return events->GroupFormed(false, peer);
    }
    auto l = std::make_unique<Link>(Link::Kind::ControlOut);
    l->peer = peer;
    // One deadline covers both connecting and waiting for the answer.
    l->deadline = Clock::now() + std::chrono::seconds(LocalWifiP2pBackend::HANDSHAKE_SECONDS);
    int err = 0;
    LinkLoop::Link* link = LinkLoop::Connect(std::move(l), record->ip, record->controlPort, err);
    if (!link) return events->Failure("connect", REASON_ERROR);
    // "owner" tells the peer that we already have a group, which outweighs the comparison of
    // addresses on its side.
    Queue(*link, RecordText::Write(GROUP_HEADER, {{"address", address}, {"name", name}, {"owner", group == Group::Owner ? "1" : "0"}}));
}

// A peer asks to form a group with us (see LocalWifiP2p for the rule).
void LocalWifiP2pDevice::AnswerNegotiation(Link& l, const std::string& payload) {
    std::optional<Fields> f = RecordText::Read(payload, GROUP_HEADER, {"address", "name", "owner"});
    if (!f || !LocalAddress::IsAddress(f->at("address")) || f->at("address") == address) return Close(l, false);
    const std::string peer = f->at("address");
    const bool peerOwns = f->at("owner") == "1";
    std::string owner;
    // A member cannot be in two groups, and two owners cannot merge. Our state stays as it is and
    // the asker gets "busy".
    if (group == Group::Member || (group == Group::Owner && peerOwns)) {
        Queue(l, RecordText::Write(GROUP_HEADER, {{"busy", "1"}}));
        return;
    }
    if (group == Group::Owner) {
        owner = address;  // the peer joins the group we have
    } else {
        // A peer that already owns a group wins whatever the addresses are. Otherwise they are
        // compared as text, so the result is the same whichever side asks: of two that differ only
        // in a last digit of 3 and 7, the one with 7 becomes owner.
        owner = peerOwns ? peer : std::max(address, peer);
        if (owner == address) {
            SetGroup(Group::Owner, address);
            events->GroupFormed(true, address);
        } else {
            SetGroup(Group::Member, peer);
            events->GroupFormed(false, peer);
        }
    }
    // Sent after our group is set and published, so an asker that looks us up on reading the
    // answer finds the new state.
    Queue(l, RecordText::Write(GROUP_HEADER, {{"owner", owner}}));
}

void LocalWifiP2pDevice::NegotiationAnswered(Link& l, const std::string& payload) {
    // Copied before the link is closed. The close is silent because the answer itself decides what
    // is reported; a reported close would add a connect failure through LinkLost.
    const std::string peer = l.peer;
    Close(l, false);
    if (RecordText::Read(payload, GROUP_HEADER, {"busy"})) return events->Failure("connect", REASON_BUSY);
    std::optional<Fields> f = RecordText::Read(payload, GROUP_HEADER, {"owner"});
    // Only the two of us can be the owner. An answer naming anyone else, or one that cannot be
    // read, ends as an error and leaves the group unchanged.
    if (f && f->at("owner") == address) {
        // An owner whose new peer joins its existing group has nothing to change or publish, but
        // the game is still told.
        if (group != Group::Owner) SetGroup(Group::Owner, address);
        events->GroupFormed(true, address);
    } else if (f && f->at("owner") == peer) {
        SetGroup(Group::Member, peer);
        events->GroupFormed(false, peer);
    } else {
        events->Failure("connect", REASON_ERROR);
    }
}

void LocalWifiP2pDevice::StartHost(int port) {
    if (!wifiOn) return events->Error("WifiP2p", "startHost", "Wi-Fi is off");
    if (!ValidPort(port)) return events->Error("WifiP2p", "startHost", "invalid port " + std::to_string(port));
    // Asking again for the same port keeps the listener, so clients waiting on it are not
    // disturbed. Another port closes the old listener before the new one is tried.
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

void LocalWifiP2pDevice::StopAccepting() {
    // Joined clients keep playing. Those still in the handshake are turned away by the hostFd
    // checks in HandleFrame.
    CloseListener(hostFd, hostPort);
    Publish();
}

void LocalWifiP2pDevice::StartClient(const std::string& host, int port) {
    // A new attempt replaces the earlier one entirely: its pending retry lapses through the
    // generation, and its link is closed without a report. Unusable arguments still answer with
    // ConnectFailed.
    const std::uint64_t gen = ++clientGen;
    CloseAll({Link::Kind::ToHost});
    if (!wifiOn || !LocalAddress::IsAddress(host) || host == address || !ValidPort(port)) return events->ConnectFailed(host);
    ConnectToHost(host, port, Clock::now() + std::chrono::seconds(LocalWifiP2pBackend::HANDSHAKE_SECONDS), gen);
}

// The host may not listen yet (both sides heard of the group in the same moment), so
// a refused connection is tried again until the deadline.
void LocalWifiP2pDevice::ConnectToHost(const std::string& host, int port, Clock::time_point deadline, std::uint64_t gen) {
    if (gen != clientGen) return;
    std::uint32_t ip = LOOPBACK;
    if (lan) {
        // The owner is found where its announcement came from; not heard (yet): as refused.
        std::optional<WifiRendezvous::Record> record = rendezvous->Find(host);
        if (!record) return RetryOrFail(ECONNREFUSED, host, port, deadline, gen);
        ip = record->ip;
    }
    auto l = std::make_unique<Link>(Link::Kind::ToHost);
    // The peer is what the host's handshake is checked against later, and the port is kept so that
    // ConnectError can try again. The deadline is that of the first attempt, so retries do not
    // extend the total time.
    l->peer = host;
    l->port = port;
    l->deadline = deadline;
    int err = 0;
    // A socket that cannot be made fails at once: only a refusal is tried again.
    LinkLoop::Link* link = LinkLoop::Connect(std::move(l), ip, port, err);
    if (!link) return RetryOrFail(err, host, port, deadline, gen);
    Queue(*link, LinkHandshake(address, name, host));
}

void LocalWifiP2pDevice::RetryOrFail(int err, const std::string& host, int port, Clock::time_point deadline, std::uint64_t gen) {
    // Tries again only if the next attempt would start before the deadline. With 5000 ms in all, a
    // refusal at 4850 leads to a retry at 4950, while one at 4900 would land exactly on the
    // deadline and fails at once. Other errors are not retried.
    if (err == ECONNREFUSED && Clock::now() + std::chrono::milliseconds(LocalWifiP2pBackend::RETRY_MS) < deadline)
        After(LocalWifiP2pBackend::RETRY_MS, [this, host, port, deadline, gen] { ConnectToHost(host, port, deadline, gen); });
    else
        events->ConnectFailed(host);
}

void LocalWifiP2pDevice::Accept(int listenFd, Link::Kind kind) {
    LinkLoop::Accept(listenFd, [kind]() -> std::unique_ptr<LinkLoop::Link> {
        auto l = std::make_unique<Link>(kind);
        // A negotiation asked of us that breaks off concerns nobody.
        l->reportLoss = kind != Link::Kind::ControlIn;
        return l;
    });
}

void LocalWifiP2pDevice::ConnectError(LinkLoop::Link& base, int err) {
    Link& l = As(base);
    // A failed negotiation closes with a report, which LinkLost turns into a connect failure.
    if (l.kind != Link::Kind::ToHost) return Close(l, true);
    const std::string host = l.peer;
    const int port = l.port;
    // Closed silently, since RetryOrFail decides whether the game hears anything; otherwise each
    // refused try would count as a failure. The current clientGen fits, because StartClient and
    // Disconnect close older host links whenever they raise it.
    Close(l, false);
    RetryOrFail(err, host, port, l.deadline, clientGen);
}

// Reads a frame by the link's kind and phase. A client's link goes from handshake to Joining to
// Open, while a link to the host opens as soon as the host's handshake is accepted.
void LocalWifiP2pDevice::HandleFrame(LinkLoop::Link& base, const std::string& payload) {
    Link& l = As(base);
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
    if (l.phase == Link::Phase::Joining) {
        // A client's first message is its hello: only now has a game joined (unless the
        // host stopped taking new ones meanwhile).
        if (hostFd < 0 || !RoomToOpen()) return Close(l, false);
        // Opened first, so control runs on into the branch below: the game hears PeerConnected and
        // then receives this same payload as the first message.
        l.phase = Link::Phase::Open;
        events->PeerConnected(l.peer);
    }
    if (l.phase == Link::Phase::Open) {
        events->MessageReceived(l.peer, payload);
        return;
    }
    std::optional<Fields> f = RecordText::Read(payload, LINK_HEADER, {"address", "name", "host"});
    if (l.kind == Link::Kind::ToHost) {
        // The answer must name the address we set out for in both fields, or something else is
        // listening on that port. The link is not open yet, so closing it with a report becomes
        // ConnectFailed.
        if (!f || f->at("address") != l.peer || f->at("host") != l.peer) return Close(l, true);
        l.phase = Link::Phase::Open;
        events->ConnectedToHost(l.peer, address);
        return;
    }
    // A client introducing itself: refused without a word when it is not one of ours,
    // claims our address or one already connected, asks for another host, or we
    // stopped accepting.
    if (!f || !LocalAddress::IsAddress(f->at("address")) || f->at("address") == address || f->at("host") != address || hostFd < 0 ||
        OpenLink(f->at("address")))
        return Close(l, false);
    // Of two that claim one address before either joined, the later one stands: a
    // stranger holding a name cannot keep its owner out.
    for (auto& other : links)
        if (other.get() != &l && !other->dead && other->phase == Link::Phase::Joining && other->peer == f->at("address")) Close(*other, false);
    // Set only after every check has passed, and after the loop above, which compares the
    // addresses of other links. Until the first message comes, the link does not count as joined.
    l.peer = f->at("address");
    StartJoining(l, LocalWifiP2pBackend::JOIN_SECONDS);
    // Our address stands in both fields, which is what the client checks on its side.
    Queue(l, LinkHandshake(address, name, address));
}

// Leaves Wi-Fi and the negotiation socket on, so the device stays listed and can be asked again.
// Incoming negotiations are not closed, so an answer already on its way can still be read.
void LocalWifiP2pDevice::Disconnect() {
    ++clientGen;
    CloseAll({Link::Kind::FromClient, Link::Kind::ToHost, Link::Kind::ControlOut});
    CloseListener(hostFd, hostPort);
    // Comes after the listener is closed, so the record it publishes shows neither a group nor a
    // match port.
    SetGroup(Group::None, {});
}

}  // namespace quenlit::platform
