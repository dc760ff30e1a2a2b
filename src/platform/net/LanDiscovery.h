// How the stand-in radios find games on other computers of the local network: each game
// that has something to offer (a Bluetooth host, a Wi-Fi Direct device) sends a small UDP
// datagram to a fixed multicast group and port every second, and at once when what it
// offers changes; a game that stops offering says goodbye, and one that vanishes is
// forgotten when nothing was heard from it for EXPIRY_MS. A game that starts a search asks
// the others to announce themselves at once (answered at most every ANSWER_MS), so it need
// not wait for their next round. A datagram carries the radio's
// kind and a record in the radio's own text form; the sender's IP address is taken from
// the packet, never from its text, so a game only ever connects to whoever announced.
// What arrives is size-checked, rate-limited per sender and checked by the radio's own
// record reader; the table of what was heard is bounded, overall and per sender, so a
// stranger's flood cannot push a real game out. Not thread-safe: its owner's I/O thread
// drives it (fd, Readable, Tick).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlit::platform {

class LanDiscovery {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr const char* GROUP = "239.255.28.63";  // administratively scoped: stays on the site
    static constexpr int PORT = 28362;
    static constexpr std::size_t MAX_DATAGRAM = 1024;
    static constexpr int ANNOUNCE_MS = 1000;
    static constexpr int EXPIRY_MS = 3500;  // three announcements missed
    static constexpr int RESCAN_MS = 2000;  // interfaces that come and go
    static constexpr int ANSWER_MS = 250;
    static constexpr std::size_t MAX_ENTRIES = 64;
    static constexpr std::size_t MAX_PER_SENDER = 8;  // games behind one address
    static constexpr int MAX_PER_SECOND = 32;         // datagrams taken from one sender
    static constexpr std::size_t MAX_SENDERS = 256;

    struct Entry {
        std::string key;     // the device address the record names
        std::string record;  // as the radio wrote it
        std::uint32_t ip = 0;  // the sender's, host byte order
        Clock::time_point heard;
    };
    // The device address a record of this radio names, or nothing when it is not one.
    using KeyOf = std::function<std::optional<std::string>(const std::string& record)>;

    // `kind` tells the radios apart ("bluetooth", "wifi"); `interfaceName` empty: every
    // non-loopback IPv4 interface that is up.
    LanDiscovery(std::string kind, std::string interfaceName, KeyOf keyOf);
    // Opened for a radio whose folder class `Directory` reads its records (Parse, giving
    // an `address`); `label` names the radio when the socket cannot be had.
    template <class Directory>
    static std::unique_ptr<LanDiscovery> For(const char* kind, const std::string& interfaceName, const char* label) {
        auto lan = std::make_unique<LanDiscovery>(kind, interfaceName, [](const std::string& text) -> std::optional<std::string> {
            auto r = Directory::Parse(text);
            return r ? std::optional<std::string>(r->address) : std::nullopt;
        });
        std::string why;
        if (!lan->Open(why)) std::fprintf(stderr, "%s: LAN discovery unusable: %s\n", label, why.c_str());
        return lan;
    }
    ~LanDiscovery();
    LanDiscovery(const LanDiscovery&) = delete;
    LanDiscovery& operator=(const LanDiscovery&) = delete;

    // The socket, joined to the group on the interfaces; false and `why` when it cannot be.
    bool Open(std::string& why);
    int fd() const { return mFd; }

    // From now on this record is announced (`key`: its device address).
    void Announce(const std::string& key, const std::string& record, Clock::time_point now);
    // Nothing more is announced; the others hear a goodbye.
    void Withdraw(Clock::time_point now);
    // Asks every game of this radio to announce itself now.
    void Ask();
    // Announces when due, forgets what expired, looks for new interfaces.
    void Tick(Clock::time_point now);
    // Takes what the socket holds (a bounded number of datagrams per call).
    void Readable(Clock::time_point now);
    Clock::time_point NextDeadline() const;

    // One datagram from `senderIp`: false when refused (too big, not ours, not a sound
    // record, too many from that sender, the table full).
    bool Receive(std::string_view datagram, std::uint32_t senderIp, Clock::time_point now);
    // What was heard and has not expired, in key order.
    std::vector<Entry> Live(Clock::time_point now) const;
    std::optional<Entry> Find(const std::string& key, Clock::time_point now) const;

    // Where a listening socket should bind: the named interface's address, else any;
    // nothing when the named interface has no IPv4 address now.
    std::optional<std::uint32_t> BindAddress() const;

    std::string AnnouncementText(const std::string& record) const;
    std::string GoodbyeText(const std::string& key) const;
    std::string AskText() const;
    // An ask was heard that we should answer (Readable answers it).
    bool answerDue() const { return mAnswerDue; }

private:
    struct Interface {
        int index;
        std::uint32_t ip;
    };
    struct Sender {
        Clock::time_point windowStart;
        int count = 0;
    };

    bool Allowed(std::uint32_t senderIp, Clock::time_point now);
    void Expire(Clock::time_point now);
    void Rescan();
    bool Listening(int ifindex) const;
    void AnswerIfDue(Clock::time_point now);
    void Send(const std::string& text);

    const std::string mKind;
    const std::string mInterfaceName;
    const KeyOf mKeyOf;
    int mFd = -1;
    std::vector<Interface> mInterfaces;
    Clock::time_point mNextRescan{};

    std::string mKey, mRecord;  // ours; empty: nothing announced
    Clock::time_point mNextAnnounce{};
    bool mAnswerDue = false;
    Clock::time_point mNextAnswer{};

    std::map<std::string, Entry> mEntries;
    std::map<std::uint32_t, Sender> mSenders;
};

}  // namespace quenlit::platform
