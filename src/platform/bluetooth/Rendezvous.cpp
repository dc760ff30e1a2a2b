/*
 * Keeps two things for a device, its host record and its list of paired devices, and turns records
 * into text and back. Publish, Withdraw, Find and LiveRecords each choose their route first: the
 * LanDiscovery given to the constructor, or files in the folder. Format writes the record for both
 * routes and Parse checks it on the way back in, so a record Parse refuses gets through by
 * neither. When the folder can't be opened, the file work turns into no-ops while the LAN route
 * carries on. The paired lists use the folder in both modes.
 */
#include "platform/bluetooth/Rendezvous.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "platform/net/LanDiscovery.h"
#include "platform/net/LocalAddress.h"
#include "platform/net/PrivateFolder.h"
#include "platform/net/RecordText.h"

namespace quenlit::platform {

namespace {

constexpr const char* RECORD_HEADER = "quenlit-bluetooth-record 1";
constexpr std::size_t MAX_FILE_BYTES = 16 * 1024;

bool ProcessAlive(long pid) { return PrivateFolder::ProcessAlive(pid); }

// Colons become dashes for use in a file name: the record of AA:BB:CC:DD:EE:FF is
// host-AA-BB-CC-DD-EE-FF.rec. Letter case is kept.
std::string FileKey(const std::string& address) {
    std::string key = address;
    std::replace(key.begin(), key.end(), ':', '-');
    return key;
}

}  // namespace

std::string Rendezvous::DefaultDir() { return PrivateFolder::Base() + "/bluetooth"; }

// Trailing slashes go, so that paths joined later hold just one; a lone "/" stays. A folder that
// can't be opened doesn't throw: the reason lands in mError, which is what ok() looks at.
Rendezvous::Rendezvous(std::string dir, LanDiscovery* lan) : mDir(dir.empty() ? DefaultDir() : std::move(dir)), mLan(lan) {
    while (mDir.size() > 1 && mDir.back() == '/') mDir.pop_back();
    std::string why;
    if (!PrivateFolder::Open(mDir, why)) mError = why;
}

std::string Rendezvous::RecordPath(const std::string& address) const { return mDir + "/host-" + FileKey(address) + ".rec"; }
std::string Rendezvous::PairedPath(const std::string& address) const { return mDir + "/paired-" + FileKey(address) + ".txt"; }

std::int64_t Rendezvous::NowMs() {
    using namespace std::chrono;
    // Wall clock and not a steady one, because the end time in a record is read by other processes
    // and needs an epoch they share.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool Rendezvous::IsAddress(const std::string& s) { return LocalAddress::IsAddress(s); }

std::string Rendezvous::CleanName(const std::string& s) { return LocalAddress::CleanName(s, MAX_NAME_BYTES); }

bool Rendezvous::WriteAtomically(const std::string& path, const std::string& text) { return PrivateFolder::WriteAtomically(mDir, path, text); }

std::optional<std::string> Rendezvous::ReadSmallFile(const std::string& path) const { return PrivateFolder::ReadSmallFile(path, MAX_FILE_BYTES); }

// The name is cleaned here as well as in Parse, whatever the caller put in. The ip is left out: a
// reader takes it from the LAN entry or keeps the default 127.0.0.1.
std::string Rendezvous::Format(const Record& r) {
    return RecordText::Write(RECORD_HEADER, {{"address", r.address},
                                             {"name", CleanName(r.name)},
                                             {"uuid", r.uuid},
                                             {"port", std::to_string(r.port)},
                                             {"discoverable_until", std::to_string(r.discoverableUntilMs)},
                                             {"pid", std::to_string(r.pid)}});
}

// False means a malformed address or, on the folder route, a failed folder or write. On the LAN,
// true says only that the announcement was handed over, not that anyone heard it.
bool Rendezvous::Publish(const Record& r) {
    if (!IsAddress(r.address)) return false;
    if (mLan) {
        // A copy, so the caller keeps the real end time: 1700000000000 goes out as 1, and 0 stays
        // 0.
        Record sent = r;
        // Clocks of two computers disagree: the others hear only whether we are
        // discoverable, and we say so again at once when that ends.
        if (sent.discoverableUntilMs > 0) sent.discoverableUntilMs = 1;
        mLan->Announce(r.address, Format(sent), LanDiscovery::Clock::now());
        return true;
    }
    return ok() && WriteAtomically(RecordPath(r.address), Format(r));
}

void Rendezvous::Withdraw(const std::string& address) {
    if (mLan) return mLan->Withdraw(LanDiscovery::Clock::now());
    // The address check comes before the path is built, so a string with a slash in it can't name
    // some other file. A record that is already gone is no error.
    if (ok() && IsAddress(address)) unlink(RecordPath(address).c_str());
}

// What was heard on the LAN: records under their own address, discoverable while the
// sender says so.
std::optional<Rendezvous::Record> Rendezvous::FromLan(const LanDiscovery::Entry& e) {
    std::optional<Record> r = Parse(e.record);
    // Without this match, a search for one address could return a record that names another.
    if (!r || r->address != e.key) return std::nullopt;
    // The 1 that was sent would be long past by our clock, so it becomes a time that is never
    // reached; half the maximum leaves room for adding to it.
    if (r->discoverableUntilMs > 0) r->discoverableUntilMs = INT64_MAX / 2;
    r->ip = e.ip;
    return r;
}

std::optional<Rendezvous::Record> Rendezvous::Parse(const std::string& text) {
    auto f = RecordText::Read(text, RECORD_HEADER, {"address", "name", "uuid", "port", "discoverable_until", "pid"});
    if (!f) return std::nullopt;
    auto port = RecordText::Number(f->at("port"), 1, 65535);
    auto until = RecordText::Number(f->at("discoverable_until"), 0, INT64_MAX);
    auto pid = RecordText::Number(f->at("pid"), 1, 0x7FFFFFFF);
    // One bad field refuses the whole record: port 0 or 65536, a negative end time, pid 0 or a
    // uuid of 65 bytes. The name is the exception, being cleaned and not refused.
    if (!IsAddress(f->at("address")) || f->at("uuid").size() > 64 || !port || !until || !pid) return std::nullopt;
    Record r;
    r.address = f->at("address");
    r.name = CleanName(f->at("name"));
    r.uuid = f->at("uuid");
    r.port = static_cast<int>(*port);
    r.discoverableUntilMs = *until;
    r.pid = static_cast<long>(*pid);
    return r;
}

std::optional<Rendezvous::Record> Rendezvous::Find(const std::string& address) {
    if (mLan) {
        auto e = mLan->Find(address, LanDiscovery::Clock::now());
        return e ? FromLan(*e) : std::nullopt;
    }
    if (!ok() || !IsAddress(address)) return std::nullopt;
    auto text = ReadSmallFile(RecordPath(address));
    if (!text) return std::nullopt;
    auto r = Parse(*text);
    // A record filed under another address than its own is not to be trusted.
    if (!r || r->address != address || !ProcessAlive(r->pid)) return std::nullopt;
    return r;
}

std::vector<Rendezvous::Record> Rendezvous::LiveRecords() {
    if (mLan) {
        std::vector<Record> out;
        for (const LanDiscovery::Entry& e : mLan->Live(LanDiscovery::Clock::now()))
            if (auto r = FromLan(e)) out.push_back(*r);
        return out;
    }
    if (!ok()) return {};
    return PrivateFolder::LiveRecords<Record>(mDir, "host-", MAX_FILE_BYTES, [](const std::string& f, const std::string& text) {
        auto r = Parse(text);
        // The address inside must lead back to this very file name, so a record copied under a
        // second name doesn't show up as another device.
        if (r && "host-" + FileKey(r->address) + ".rec" != f) r.reset();
        return r;
    });
}

void Rendezvous::AddPaired(const std::string& self, const Peer& peer) {
    if (!ok() || !IsAddress(self) || !IsAddress(peer.address) || self == peer.address) return;
    std::vector<Peer> list = Paired(self);
    // The old entry goes first, so a peer paired again moves to the end and takes its new name.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Peer& p) { return p.address == peer.address; }), list.end());
    list.push_back({peer.address, CleanName(peer.name)});
    // The oldest pairings make room: Paired returns at most 64, so the push gives at most 65 and
    // one is cut from the front, never the newcomer.
    if (list.size() > MAX_PAIRED) list.erase(list.begin(), list.begin() + static_cast<long>(list.size() - MAX_PAIRED));
    std::string text;
    // Tab and newline can act as separators because CleanName has turned control characters in the
    // name into spaces.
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
    // Lines without a tab or with a malformed address are skipped and don't count towards the
    // limit, so one damaged line costs one pairing and not the list.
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
