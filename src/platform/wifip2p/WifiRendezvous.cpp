#include "platform/wifip2p/WifiRendezvous.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "engine/ParseInt.h"
#include "platform/net/LocalAddress.h"
#include "platform/net/PrivateFolder.h"

namespace quenlit::platform {

namespace {

constexpr const char* RECORD_HEADER = "quenlit-wifi-record 1";
constexpr std::size_t MAX_FILE_BYTES = 4 * 1024;

std::string FileName(const std::string& address) {
    std::string key = address;
    std::replace(key.begin(), key.end(), ':', '-');
    return "dev-" + key + ".rec";
}

bool ParseInt(const std::string& s, long long min, long long max, long long& out) {
    if (s.empty() || s.size() > 10 || !std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) return false;
    std::optional<long long> v = engine::ParseInt<long long>(s, min, max);
    if (v) out = *v;
    return v.has_value();
}

}  // namespace

std::string WifiRendezvous::DefaultDir() { return PrivateFolder::Base() + "/wifi"; }

WifiRendezvous::WifiRendezvous(std::string dir) : mDir(dir.empty() ? DefaultDir() : std::move(dir)) {
    while (mDir.size() > 1 && mDir.back() == '/') mDir.pop_back();
    std::string why;
    if (!PrivateFolder::Open(mDir, why)) mError = why;
}

std::string WifiRendezvous::RecordPath(const std::string& address) const { return mDir + "/" + FileName(address); }

bool WifiRendezvous::Publish(const Record& r) {
    if (!ok() || !LocalAddress::IsAddress(r.address)) return false;
    std::ostringstream out;
    out << RECORD_HEADER << '\n'
        << "address=" << r.address << '\n'
        << "name=" << LocalAddress::CleanName(r.name, MAX_NAME_BYTES) << '\n'
        << "pid=" << r.pid << '\n'
        << "owner=" << (r.groupOwner ? 1 : 0) << '\n'
        << "port=" << r.hostPort << '\n'
        << "control=" << r.controlPort << '\n';
    return PrivateFolder::WriteAtomically(mDir, RecordPath(r.address), out.str());
}

void WifiRendezvous::Withdraw(const std::string& address) {
    if (ok() && LocalAddress::IsAddress(address)) unlink(RecordPath(address).c_str());
}

std::optional<WifiRendezvous::Record> WifiRendezvous::Parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != RECORD_HEADER) return std::nullopt;
    Record r;
    unsigned seen = 0;
    auto once = [&seen](unsigned bit) { return !(seen & bit) && (seen |= bit, true); };
    while (std::getline(in, line)) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return std::nullopt;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        long long v = 0;
        if (key == "address" && LocalAddress::IsAddress(value) && once(1)) {
            r.address = value;
        } else if (key == "name" && once(2)) {
            r.name = LocalAddress::CleanName(value, MAX_NAME_BYTES);
        } else if (key == "pid" && ParseInt(value, 1, 0x7FFFFFFF, v) && once(4)) {
            r.pid = static_cast<long>(v);
        } else if (key == "owner" && (value == "0" || value == "1") && once(8)) {
            r.groupOwner = value == "1";
        } else if (key == "port" && ParseInt(value, 0, 65535, v) && once(16)) {
            r.hostPort = static_cast<int>(v);
        } else if (key == "control" && ParseInt(value, 1, 65535, v) && once(32)) {
            r.controlPort = static_cast<int>(v);
        } else {
            return std::nullopt;
        }
    }
    if (seen != 63) return std::nullopt;
    return r;
}

std::optional<WifiRendezvous::Record> WifiRendezvous::Find(const std::string& address) {
    if (!ok() || !LocalAddress::IsAddress(address)) return std::nullopt;
    auto text = PrivateFolder::ReadSmallFile(RecordPath(address), MAX_FILE_BYTES);
    if (!text) return std::nullopt;
    auto r = Parse(*text);
    // A record filed under another address than its own is not to be trusted.
    if (!r || r->address != address || !PrivateFolder::ProcessAlive(r->pid)) return std::nullopt;
    return r;
}

std::vector<WifiRendezvous::Record> WifiRendezvous::LiveRecords() {
    if (!ok()) return {};
    return PrivateFolder::LiveRecords<Record>(mDir, "dev-", MAX_FILE_BYTES, [](const std::string& f, const std::string& text) {
        auto r = Parse(text);
        if (r && FileName(r->address) != f) r.reset();
        return r;
    });
}

}  // namespace quenlit::platform
