#include "platform/bluetooth/Rendezvous.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "engine/ParseInt.h"
#include "platform/net/LocalAddress.h"
#include "platform/net/PrivateFolder.h"

namespace quenlit::platform {

namespace {

constexpr const char* RECORD_HEADER = "quenlit-bluetooth-record 1";
constexpr std::size_t MAX_FILE_BYTES = 16 * 1024;

bool ProcessAlive(long pid) { return PrivateFolder::ProcessAlive(pid); }

std::string FileKey(const std::string& address) {
    std::string key = address;
    std::replace(key.begin(), key.end(), ':', '-');
    return key;
}

bool ParseInt(const std::string& s, long long min, long long max, long long& out) {
    if (s.empty() || s.size() > 19) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    std::optional<long long> v = engine::ParseInt<long long>(s, min, max);
    if (v) out = *v;
    return v.has_value();
}

}  // namespace

std::string Rendezvous::DefaultDir() { return PrivateFolder::Base() + "/bluetooth"; }

Rendezvous::Rendezvous(std::string dir) : mDir(dir.empty() ? DefaultDir() : std::move(dir)) {
    while (mDir.size() > 1 && mDir.back() == '/') mDir.pop_back();
    std::string why;
    if (!PrivateFolder::Open(mDir, why)) mError = why;
}

std::string Rendezvous::RecordPath(const std::string& address) const { return mDir + "/host-" + FileKey(address) + ".rec"; }
std::string Rendezvous::PairedPath(const std::string& address) const { return mDir + "/paired-" + FileKey(address) + ".txt"; }

std::int64_t Rendezvous::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool Rendezvous::IsAddress(const std::string& s) { return LocalAddress::IsAddress(s); }

std::string Rendezvous::CleanName(const std::string& s) { return LocalAddress::CleanName(s, MAX_NAME_BYTES); }

bool Rendezvous::WriteAtomically(const std::string& path, const std::string& text) { return PrivateFolder::WriteAtomically(mDir, path, text); }

std::optional<std::string> Rendezvous::ReadSmallFile(const std::string& path) const { return PrivateFolder::ReadSmallFile(path, MAX_FILE_BYTES); }

bool Rendezvous::Publish(const Record& r) {
    if (!ok() || !IsAddress(r.address)) return false;
    std::ostringstream out;
    out << RECORD_HEADER << '\n'
        << "address=" << r.address << '\n'
        << "name=" << CleanName(r.name) << '\n'
        << "uuid=" << r.uuid << '\n'
        << "port=" << r.port << '\n'
        << "discoverable_until=" << r.discoverableUntilMs << '\n'
        << "pid=" << r.pid << '\n';
    return WriteAtomically(RecordPath(r.address), out.str());
}

void Rendezvous::Withdraw(const std::string& address) {
    if (ok() && IsAddress(address)) unlink(RecordPath(address).c_str());
}

std::optional<Rendezvous::Record> Rendezvous::ParseRecord(const std::string& text) const {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != RECORD_HEADER) return std::nullopt;
    Record r;
    bool seen[6] = {};
    while (std::getline(in, line)) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return std::nullopt;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        long long v = 0;
        if (key == "address" && IsAddress(value)) {
            r.address = value, seen[0] = true;
        } else if (key == "name") {
            r.name = CleanName(value), seen[1] = true;
        } else if (key == "uuid" && value.size() <= 64) {
            r.uuid = value, seen[2] = true;
        } else if (key == "port" && ParseInt(value, 1, 65535, v)) {
            r.port = static_cast<int>(v), seen[3] = true;
        } else if (key == "discoverable_until" && ParseInt(value, 0, INT64_MAX, v)) {
            r.discoverableUntilMs = v, seen[4] = true;
        } else if (key == "pid" && ParseInt(value, 1, 0x7FFFFFFF, v)) {
            r.pid = static_cast<long>(v), seen[5] = true;
        } else {
            return std::nullopt;
        }
    }
    if (!std::all_of(std::begin(seen), std::end(seen), [](bool b) { return b; })) return std::nullopt;
    return r;
}

std::optional<Rendezvous::Record> Rendezvous::Find(const std::string& address) {
    if (!ok() || !IsAddress(address)) return std::nullopt;
    auto text = ReadSmallFile(RecordPath(address));
    if (!text) return std::nullopt;
    auto r = ParseRecord(*text);
    // A record filed under another address than its own is not to be trusted.
    if (!r || r->address != address || !ProcessAlive(r->pid)) return std::nullopt;
    return r;
}

std::vector<Rendezvous::Record> Rendezvous::LiveRecords() {
    if (!ok()) return {};
    return PrivateFolder::LiveRecords<Record>(mDir, "host-", MAX_FILE_BYTES, [this](const std::string& f, const std::string& text) {
        auto r = ParseRecord(text);
        if (r && "host-" + FileKey(r->address) + ".rec" != f) r.reset();
        return r;
    });
}

void Rendezvous::AddPaired(const std::string& self, const Peer& peer) {
    if (!ok() || !IsAddress(self) || !IsAddress(peer.address) || self == peer.address) return;
    std::vector<Peer> list = Paired(self);
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Peer& p) { return p.address == peer.address; }), list.end());
    list.push_back({peer.address, CleanName(peer.name)});
    if (list.size() > MAX_PAIRED) list.erase(list.begin(), list.begin() + static_cast<long>(list.size() - MAX_PAIRED));
    std::string text;
    for (const Peer& p : list) text += p.address + "\t" + p.name + "\n";
    WriteAtomically(PairedPath(self), text);
}

std::vector<Rendezvous::Peer> Rendezvous::Paired(const std::string& self) {
    std::vector<Peer> out;
    if (!ok() || !IsAddress(self)) return out;
    auto text = ReadSmallFile(PairedPath(self));
    if (!text) return out;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line) && out.size() < MAX_PAIRED) {
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string address = line.substr(0, tab);
        if (!IsAddress(address)) continue;
        out.push_back({address, CleanName(line.substr(tab + 1))});
    }
    return out;
}

}  // namespace quenlit::platform
