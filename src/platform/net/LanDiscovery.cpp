/*
 * Announces one record to the local network over UDP multicast and keeps a table of the records
 * heard from others. Open has to succeed before anything is sent or read; then Tick does the timed
 * work, Readable passes what the socket holds to Receive, and NextDeadline tells the owner when
 * Tick is next needed. Receive updates mEntries, or sets mAnswerDue, which AnswerIfDue turns into
 * an early announcement. The interface list built by Rescan decides both where Send transmits and
 * which arrivals Readable accepts.
 */
#include "platform/net/LanDiscovery.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quenlit::platform {

namespace {

constexpr std::string_view HEADER = "quenlit-lan 1 ";
constexpr int READS_PER_CALL = 64;  // the rest waits for the next turn, so a flood cannot hold the thread

std::uint32_t GroupAddress() {
    in_addr a{};
    inet_pton(AF_INET, LanDiscovery::GROUP, &a);
    return ntohl(a.s_addr);
}

}  // namespace

LanDiscovery::LanDiscovery(std::string kind, std::string interfaceName, KeyOf keyOf)
    : mKind(std::move(kind)), mInterfaceName(std::move(interfaceName)), mKeyOf(std::move(keyOf)) {}

LanDiscovery::~LanDiscovery() {
    if (mFd >= 0) close(mFd);
}

bool LanDiscovery::Open(std::string& why) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // IP_PKTINFO makes recvmsg report the arrival interface, which Readable filters on. Turning
    // IP_MULTICAST_ALL off limits multicast delivery to groups this very socket joined, not those
    // joined by other sockets on the computer.
    int yes = 1, no = 0;
    unsigned char ttl = 1, loop = 1;  // one hop: the local network only; games on this computer hear it too
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(PORT));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // Several games on one computer share the port: each gets every datagram.
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 || setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &yes, sizeof yes) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &no, sizeof no) != 0 || setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // Read errno before close, which may overwrite it. mFd is still -1 here, so after a failed
        // Open, Send does nothing.
        why = std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    mFd = fd;
    Rescan();
    return true;
}

// Joins the group on each address that the previous scan did not have, then replaces the list. An
// interface that was gone for one scan counts as new when it returns, so it is joined again.
void LanDiscovery::Rescan() {
    std::vector<Interface> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
            if (!mInterfaceName.empty() && mInterfaceName != i->ifa_name) continue;
            const unsigned index = if_nametoindex(i->ifa_name);
            // The interface can vanish between the listing and this lookup, which then gives 0.
            if (index == 0) continue;
            // Addresses are kept in host byte order throughout and converted only at the socket
            // calls.
            found.push_back({static_cast<int>(index), ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr)});
        }
        freeifaddrs(list);
    }
    for (const Interface& f : found) {
        bool known = std::any_of(mInterfaces.begin(), mInterfaces.end(), [&](const Interface& k) { return k.index == f.index && k.ip == f.ip; });
        if (known || mFd < 0) continue;
        ip_mreqn m{};
        m.imr_multiaddr.s_addr = htonl(GroupAddress());
        m.imr_address.s_addr = htonl(f.ip);
        m.imr_ifindex = f.index;
        // Already a member (the same interface under another address) is fine too.
        [[maybe_unused]] int r = setsockopt(mFd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
    }
    mInterfaces = std::move(found);
}

bool LanDiscovery::Listening(int ifindex) const {
    return std::any_of(mInterfaces.begin(), mInterfaces.end(), [&](const Interface& i) { return i.index == ifindex; });
}

std::optional<std::uint32_t> LanDiscovery::BindAddress() const {
    if (mInterfaceName.empty()) return INADDR_ANY;
    if (mInterfaces.empty()) return std::nullopt;
    return mInterfaces.front().ip;
}

std::string LanDiscovery::AnnouncementText(const std::string& record) const { return std::string(HEADER) + mKind + "\n" + record; }

std::string LanDiscovery::GoodbyeText(const std::string& key) const { return std::string(HEADER) + mKind + " bye\n" + key; }

std::string LanDiscovery::AskText() const { return std::string(HEADER) + mKind + " ask\n"; }

void LanDiscovery::Ask() { Send(AskText()); }

// One socket serves all interfaces: IP_MULTICAST_IF points it at each in turn before the sendto.
// Text over MAX_DATAGRAM is dropped without a word, as receivers would refuse it anyway.
void LanDiscovery::Send(const std::string& text) {
    if (mFd < 0 || text.size() > MAX_DATAGRAM) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(PORT));
    to.sin_addr.s_addr = htonl(GroupAddress());
    for (const Interface& i : mInterfaces) {
        ip_mreqn m{};
        m.imr_ifindex = i.index;
        if (setsockopt(mFd, IPPROTO_IP, IP_MULTICAST_IF, &m, sizeof m) != 0) continue;
        // A network that is down right now loses this one; the next is a second away.
        [[maybe_unused]] ssize_t n = sendto(mFd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
}

// Repeating the same key and record changes nothing, not even the schedule, so this may be called
// as often as the owner likes. A change goes out at once and restarts the one-second round.
void LanDiscovery::Announce(const std::string& key, const std::string& record, Clock::time_point now) {
    if (key == mKey && record == mRecord) return;
    mKey = key;
    mRecord = record;
    Send(AnnouncementText(mRecord));
    mNextAnnounce = now + std::chrono::milliseconds(ANNOUNCE_MS);
}

// The empty key is what stops the periodic announcements, and it also makes AnswerIfDue drop an
// ask that is still waiting.
void LanDiscovery::Withdraw(Clock::time_point) {
    if (mKey.empty()) return;
    Send(GoodbyeText(mKey));
    mKey.clear();
    mRecord.clear();
}

void LanDiscovery::Tick(Clock::time_point now) {
    if (now >= mNextRescan) {
        Rescan();
        mNextRescan = now + std::chrono::milliseconds(RESCAN_MS);
    }
    // Comes before the periodic announcement because an answer moves mNextAnnounce on, so the
    // record does not go out twice in one Tick.
    AnswerIfDue(now);
    if (!mKey.empty() && now >= mNextAnnounce) {
        Send(AnnouncementText(mRecord));
        mNextAnnounce = now + std::chrono::milliseconds(ANNOUNCE_MS);
    }
    Expire(now);
}

// Entries count too, so that Tick runs when one expires: heard at 10.0 s, it is due at 13.5 s.
LanDiscovery::Clock::time_point LanDiscovery::NextDeadline() const {
    Clock::time_point next = mNextRescan;
    if (!mKey.empty()) next = std::min(next, mNextAnnounce);
    if (mAnswerDue) next = std::min(next, mNextAnswer);
    for (const auto& [key, e] : mEntries) next = std::min(next, e.heard + std::chrono::milliseconds(EXPIRY_MS));
    return next;
}

void LanDiscovery::Readable(Clock::time_point now) {
    // The spare byte shows up a datagram that is too long: one of 1025 bytes fits whole and fails
    // the size test, and a longer one sets MSG_TRUNC.
    char buf[MAX_DATAGRAM + 1];
    for (int i = 0; i < READS_PER_CALL; ++i) {
        sockaddr_in from{};
        iovec iov{buf, sizeof buf};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        // Set up afresh for each read because recvmsg overwrites the name and control lengths.
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = recvmsg(mFd, &msg, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        // Longer than we ever send: not ours, whatever it says.
        if ((msg.msg_flags & MSG_TRUNC) || static_cast<std::size_t>(n) > MAX_DATAGRAM) continue;
        // Stays -1 when no packet info came, and no interface has that index, so the datagram is
        // skipped.
        int ifindex = -1;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) ifindex = reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c))->ipi_ifindex;
        // Only the interfaces we were told to use (this also keeps out loopback).
        if (!Listening(ifindex)) continue;
        Receive(std::string_view(buf, static_cast<std::size_t>(n)), ntohl(from.sin_addr.s_addr), now);
    }
    // Answering after the reads lets all the asks of one batch share a single announcement.
    AnswerIfDue(now);
}

// mNextAnswer moves only when an answer is sent. The first ask after a quiet spell is answered at
// once; one that comes 100 ms after an answer waits the remaining 150 ms, and further asks
// meanwhile add nothing.
void LanDiscovery::AnswerIfDue(Clock::time_point now) {
    if (!mAnswerDue || now < mNextAnswer) return;
    mAnswerDue = false;
    if (mKey.empty()) return;
    Send(AnnouncementText(mRecord));
    mNextAnswer = now + std::chrono::milliseconds(ANSWER_MS);
    mNextAnnounce = now + std::chrono::milliseconds(ANNOUNCE_MS);
}

// Counts a sender's datagrams in windows of one second, so the 33rd within a window is refused.
// When the table is full, senders whose window has ended are dropped; if none has, a new sender is
// refused while the known ones carry on.
bool LanDiscovery::Allowed(std::uint32_t senderIp, Clock::time_point now) {
    auto it = mSenders.find(senderIp);
    if (it == mSenders.end()) {
        if (mSenders.size() >= MAX_SENDERS)
            std::erase_if(mSenders, [&](const auto& s) { return now - s.second.windowStart >= std::chrono::seconds(1); });
        if (mSenders.size() >= MAX_SENDERS) return false;
        it = mSenders.emplace(senderIp, Sender{now, 0}).first;
    }
    Sender& s = it->second;
    if (now - s.windowStart >= std::chrono::seconds(1)) s = Sender{now, 0};
    return ++s.count <= MAX_PER_SECOND;
}

// The cheap checks come first, so datagrams without our header do not use up the sender's
// allowance. The first line after the header is the kind, alone or with " ask" or " bye"; the rest
// is the record or key.
bool LanDiscovery::Receive(std::string_view datagram, std::uint32_t senderIp, Clock::time_point now) {
    if (datagram.size() > MAX_DATAGRAM || !datagram.starts_with(HEADER) || !Allowed(senderIp, now)) return false;
    const std::size_t eol = datagram.find('\n');
    if (eol == std::string_view::npos) return false;
    const std::string_view kind = datagram.substr(HEADER.size(), eol - HEADER.size());
    const std::string_view body = datagram.substr(eol + 1);
    if (kind == mKind + " ask") {
        mAnswerDue = !mKey.empty();
        return body.empty();
    }
    if (kind == mKind + " bye") {
        // Only its sender can take an entry away.
        auto it = mEntries.find(std::string(body));
        if (it == mEntries.end() || it->second.ip != senderIp) return false;
        mEntries.erase(it);
        return true;
    }
    if (kind != mKind) return false;
    std::string record(body);
    std::optional<std::string> key = mKeyOf(record);
    if (!key || key->empty()) return false;
    // Entries that have run out must not count against the limits below.
    Expire(now);
    auto it = mEntries.find(*key);
    // A sender renewing its own entry skips the limits, since no count grows. Taking over a key
    // from another address counts towards the sender's share, but leaves the table's size as it
    // is, so MAX_ENTRIES matters just for new keys.
    if (it == mEntries.end() || it->second.ip != senderIp) {
        const auto fromSender = std::count_if(mEntries.begin(), mEntries.end(), [&](const auto& e) { return e.second.ip == senderIp; });
        if (static_cast<std::size_t>(fromSender) >= MAX_PER_SENDER) return false;
        if (it == mEntries.end() && mEntries.size() >= MAX_ENTRIES) return false;
    }
    // The latest word on an address stands: a game that moved to another address is
    // found there at once.
    mEntries[*key] = Entry{*key, std::move(record), senderIp, now};
    return true;
}

void LanDiscovery::Expire(Clock::time_point now) {
    std::erase_if(mEntries, [&](const auto& e) { return now - e.second.heard >= std::chrono::milliseconds(EXPIRY_MS); });
}

// Checks the age itself, because an expired entry stays in the map until the next Expire.
std::vector<LanDiscovery::Entry> LanDiscovery::Live(Clock::time_point now) const {
    std::vector<Entry> out;
    for (const auto& [key, e] : mEntries)
        if (now - e.heard < std::chrono::milliseconds(EXPIRY_MS)) out.push_back(e);
    return out;
}

std::optional<LanDiscovery::Entry> LanDiscovery::Find(const std::string& key, Clock::time_point now) const {
    auto it = mEntries.find(key);
    if (it == mEntries.end() || now - it->second.heard >= std::chrono::milliseconds(EXPIRY_MS)) return std::nullopt;
    return it->second;
}

}  // namespace quenlit::platform
