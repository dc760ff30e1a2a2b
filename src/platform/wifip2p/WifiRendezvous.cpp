/*
 * Publishes and looks up device records by one of two routes, chosen once in the constructor:
 * announcements if a LanDiscovery was given, else files in the private folder. Format and Parse
 * serve both routes, so a field added to one must be added to the other. Both routes drop a record
 * whose address differs from the one it is filed or announced under, and the folder route also
 * wants its process alive.
 */
#include "platform/wifip2p/WifiRendezvous.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/net/LocalAddress.h"
#include "platform/net/PrivateFolder.h"
#include "platform/net/RecordText.h"

namespace quenlit::platform {

namespace {

constexpr const char* RECORD_HEADER = "quenlit-wifi-record 1";
constexpr std::size_t MAX_FILE_BYTES = 4 * 1024;

// Colons become dashes: 00:11:22:33:44:55 is filed as dev-00-11-22-33-44-55.rec. LiveRecords looks
// for the same "dev-" prefix, so change both together.
std::string FileName(const std::string& address) {
    std::string key = address;
    std::replace(key.begin(), key.end(), ':', '-');
    return "dev-" + key + ".rec";
}

}  // namespace

std::string WifiRendezvous::DefaultDir() { return PrivateFolder::Base() + "/wifi"; }

// Trailing slashes go, since RecordPath adds its own, but a lone "/" stays. A folder that fails to
// open is noted in mError, not thrown; ok() then turns off the folder route, while the LAN route
// does not ask it.
WifiRendezvous::WifiRendezvous(std::string dir, LanDiscovery* lan) : mDir(dir.empty() ? DefaultDir() : std::move(dir)), mLan(lan) {
    while (mDir.size() > 1 && mDir.back() == '/') mDir.pop_back();
    std::string why;
    if (!PrivateFolder::Open(mDir, why)) mError = why;
}

std::string WifiRendezvous::RecordPath(const std::string& address) const { return mDir + "/" + FileName(address); }

std::string WifiRendezvous::Format(const Record& r) {
    return RecordText::Write(RECORD_HEADER, {{"address", r.address},
                                             {"name", LocalAddress::CleanName(r.name, MAX_NAME_BYTES)},
                                             {"pid", std::to_string(r.pid)},
                                             {"owner", r.groupOwner ? "1" : "0"},
                                             {"port", std::to_string(r.hostPort)},
                                             {"control", std::to_string(r.controlPort)}});
}

// In LAN mode, true means the record was handed to the announcer, not that another device heard
// it.
bool WifiRendezvous::Publish(const Record& r) {
    if (!LocalAddress::IsAddress(r.address)) return false;
    if (mLan) {
        mLan->Announce(r.address, Format(r), LanDiscovery::Clock::now());
        return true;
    }
    return ok() && PrivateFolder::WriteAtomically(mDir, RecordPath(r.address), Format(r));
}

void WifiRendezvous::Withdraw(const std::string& address) {
    if (mLan) return mLan->Withdraw(LanDiscovery::Clock::now());
    if (ok() && LocalAddress::IsAddress(address)) unlink(RecordPath(address).c_str());
}

// The IP comes from the entry, not from the record's text. The pid is not looked up here, since it
// belongs to a process on the sender's machine.
std::optional<WifiRendezvous::Record> WifiRendezvous::FromLan(const LanDiscovery::Entry& e) {
    std::optional<Record> r = Parse(e.record);
    if (!r || r->address != e.key) return std::nullopt;
    r->ip = e.ip;
    return r;
}

std::optional<WifiRendezvous::Record> WifiRendezvous::Parse(const std::string& text) {
    auto f = RecordText::Read(text, RECORD_HEADER, {"address", "name", "pid", "owner", "port", "control"});
    if (!f) return std::nullopt;
    // Port 0 is allowed and means no match is hosted, but control must be at least 1, as peers
    // negotiate through it. The length check on owner refuses "01" even if it reads as 1.
    auto pid = RecordText::Number(f->at("pid"), 1, 0x7FFFFFFF);
    auto owner = RecordText::Number(f->at("owner"), 0, 1);
    auto port = RecordText::Number(f->at("port"), 0, 65535);
    auto control = RecordText::Number(f->at("control"), 1, 65535);
    if (!LocalAddress::IsAddress(f->at("address")) || !pid || !owner || f->at("owner").size() != 1 || !port || !control) return std::nullopt;
    Record r;
    r.address = f->at("address");
    r.name = LocalAddress::CleanName(f->at("name"), MAX_NAME_BYTES);
    r.pid = static_cast<long>(*pid);
    r.groupOwner = *owner == 1;
    r.hostPort = static_cast<int>(*port);
    r.controlPort = static_cast<int>(*control);
    return r;
}

std::optional<WifiRendezvous::Record> WifiRendezvous::Find(const std::string& address) {
    if (mLan) {
        auto e = mLan->Find(address, LanDiscovery::Clock::now());
        return e ? FromLan(*e) : std::nullopt;
    }
    // The address becomes part of a path, so its form is checked before the file is read.
    if (!ok() || !LocalAddress::IsAddress(address)) return std::nullopt;
    auto text = PrivateFolder::ReadSmallFile(RecordPath(address), MAX_FILE_BYTES);
    if (!text) return std::nullopt;
    auto r = Parse(*text);
    // A record filed under another address than its own is not to be trusted.
    if (!r || r->address != address || !PrivateFolder::ProcessAlive(r->pid)) return std::nullopt;
    return r;
}

std::vector<WifiRendezvous::Record> WifiRendezvous::LiveRecords() {
    if (mLan) {
        std::vector<Record> out;
        for (const LanDiscovery::Entry& e : mLan->Live(LanDiscovery::Clock::now()))
            if (auto r = FromLan(e)) out.push_back(*r);
        return out;
    }
    if (!ok()) return {};
    // As in Find, a file whose name does not fit the address inside is dropped, so a copy under
    // another name cannot list a device twice.
    return PrivateFolder::LiveRecords<Record>(mDir, "dev-", MAX_FILE_BYTES, [](const std::string& f, const std::string& text) {
        auto r = Parse(text);
        if (r && FileName(r->address) != f) r.reset();
        return r;
    });
}

}  // namespace quenlit::platform
