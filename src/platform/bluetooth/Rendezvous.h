// Where Bluetooth stand-ins on one machine find each other: a folder private to the user
// (created 0700; refused when it is a link, someone else's, or writable by others). A
// hosting device publishes a record (address, name, service, TCP port on 127.0.0.1,
// discoverable-until, process id), replaced atomically and removed when hosting stops;
// records of processes that are gone are ignored and cleaned away. Each device also keeps
// the list of devices it is paired with. Everything read from the folder is checked.
// In LAN mode the host records go out as announcements on the local network instead (see
// LanDiscovery) and are read from what was heard, each with its sender's IP address; the
// paired lists stay in the folder, as a phone remembers its pairings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/LanDiscovery.h"

namespace quenlit::platform {

class Rendezvous {
public:
    struct Record {
        std::string address;
        std::string name;
        std::string uuid;
        int port = 0;
        std::int64_t discoverableUntilMs = 0;  // wall clock, ms since the epoch; 0: not discoverable
        long pid = 0;
        std::uint32_t ip = 0x7F000001;  // where to connect (127.0.0.1 unless heard on the LAN)
    };
    struct Peer {
        std::string address;
        std::string name;
    };

    static constexpr std::size_t MAX_PAIRED = 64;
    static constexpr std::size_t MAX_NAME_BYTES = 248;  // as a Bluetooth device name

    // $XDG_RUNTIME_DIR/quenlit/bluetooth, else /tmp/quenlit-<uid>/bluetooth.
    static std::string DefaultDir();
    // Opens (creating when missing) the folder; empty means the default. With `lan`, host
    // records are announced and heard there (it must outlive this).
    explicit Rendezvous(std::string dir = {}, LanDiscovery* lan = nullptr);

    bool ok() const { return mError.empty(); }
    const std::string& error() const { return mError; }
    const std::string& dir() const { return mDir; }

    bool Publish(const Record& record);
    void Withdraw(const std::string& address);
    // Well-formed records of living processes, in address order.
    std::vector<Record> LiveRecords();
    std::optional<Record> Find(const std::string& address);

    // Adds (or moves to the end) `peer` in `self`'s paired list.
    void AddPaired(const std::string& self, const Peer& peer);
    std::vector<Peer> Paired(const std::string& self);

    // "AA:BB:CC:DD:EE:FF" with hexadecimal digits.
    static bool IsAddress(const std::string& s);
    // A name as it may be shown: control characters become spaces, at most
    // MAX_NAME_BYTES, never cut inside a UTF-8 sequence.
    static std::string CleanName(const std::string& s);
    static std::int64_t NowMs();
    static std::string Format(const Record& record);
    static std::optional<Record> Parse(const std::string& text);

private:
    std::string RecordPath(const std::string& address) const;
    std::string PairedPath(const std::string& address) const;
    bool WriteAtomically(const std::string& path, const std::string& text);
    std::optional<std::string> ReadSmallFile(const std::string& path) const;
    static std::optional<Record> FromLan(const LanDiscovery::Entry& e);

    std::string mDir;
    LanDiscovery* mLan;
    std::string mError;
};

}  // namespace quenlit::platform
