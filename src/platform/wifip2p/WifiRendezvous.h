// Where Wi-Fi Direct stand-ins on one machine find each other: a private folder (see
// PrivateFolder) holding one record per device that is initialised with Wi-Fi on: its
// address, name, process id, whether it owns a group, the port it hosts a match on (0:
// none) and the port of its group-negotiation socket. Records are replaced atomically;
// records of processes that are gone are ignored and cleaned away; everything read is
// checked. In LAN mode the records go out as announcements on the local network instead
// (see LanDiscovery) and are read from what was heard, each with its sender's address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/LanDiscovery.h"

namespace quenlit::platform {

class WifiRendezvous {
public:
    struct Record {
        std::string address;
        std::string name;
        long pid = 0;
        bool groupOwner = false;
        int hostPort = 0;
        int controlPort = 0;
        std::uint32_t ip = 0x7F000001;  // where to connect (127.0.0.1 unless heard on the LAN)
    };

    static constexpr std::size_t MAX_NAME_BYTES = 32;  // as a Wi-Fi Direct device name

    // PrivateFolder::Base() + "/wifi".
    static std::string DefaultDir();
    // Opens (creating when missing) the folder; empty means the default.
    // With `lan`, records are announced and heard there (it must outlive this).
    explicit WifiRendezvous(std::string dir = {}, LanDiscovery* lan = nullptr);

    bool ok() const { return mError.empty(); }
    const std::string& error() const { return mError; }

    bool Publish(const Record& record);
    void Withdraw(const std::string& address);
    // Well-formed records of living processes, in address order.
    std::vector<Record> LiveRecords();
    std::optional<Record> Find(const std::string& address);

    static std::optional<Record> Parse(const std::string& text);
    static std::string Format(const Record& record);

private:
    std::string RecordPath(const std::string& address) const;

    static std::optional<Record> FromLan(const LanDiscovery::Entry& e);

    std::string mDir;
    LanDiscovery* mLan;
    std::string mError;
};

}  // namespace quenlit::platform
