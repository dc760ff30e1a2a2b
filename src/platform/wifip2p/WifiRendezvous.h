// Where Wi-Fi Direct stand-ins on one machine find each other: a private folder (see
// PrivateFolder) holding one record per device that is initialised with Wi-Fi on: its
// address, name, process id, whether it owns a group, the port it hosts a match on (0:
// none) and the port of its group-negotiation socket. Records are replaced atomically;
// records of processes that are gone are ignored and cleaned away; everything read is
// checked.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
    };

    static constexpr std::size_t MAX_NAME_BYTES = 32;  // as a Wi-Fi Direct device name

    // PrivateFolder::Base() + "/wifi".
    static std::string DefaultDir();
    // Opens (creating when missing) the folder; empty means the default.
    explicit WifiRendezvous(std::string dir = {});

    bool ok() const { return mError.empty(); }
    const std::string& error() const { return mError; }

    bool Publish(const Record& record);
    void Withdraw(const std::string& address);
    // Well-formed records of living processes, in address order.
    std::vector<Record> LiveRecords();
    std::optional<Record> Find(const std::string& address);

    static std::optional<Record> Parse(const std::string& text);

private:
    std::string RecordPath(const std::string& address) const;

    std::string mDir;
    std::string mError;
};

}  // namespace quenlit::platform
