#include "platform/bluetooth/Rendezvous.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace quenlit::platform {

namespace {

constexpr const char* RECORD_HEADER = "quenlit-bluetooth-record 1";
constexpr std::size_t MAX_FILE_BYTES = 16 * 1024;

// Ours, a real folder (not a link), and nobody else may write into it.
bool PrivateDir(const std::string& path, std::string& why) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return why = path + ": " + std::strerror(errno), false;
    if (!S_ISDIR(st.st_mode)) return why = path + " is not a folder", false;
    if (st.st_uid != geteuid()) return why = path + " belongs to another user", false;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return why = path + " is writable by others", false;
    return true;
}

// mkdir -p, each new folder private.
bool MakeDirs(const std::string& path, std::string& why) {
    std::string partial;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return why = partial + ": " + std::strerror(errno), false;
        i = slash + 1;
    }
    return true;
}

bool ProcessAlive(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

std::string FileKey(const std::string& address) {
    std::string key = address;
    std::replace(key.begin(), key.end(), ':', '-');
    return key;
}

bool ParseInt(const std::string& s, long long min, long long max, long long& out) {
    if (s.empty() || s.size() > 19) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

std::string Rendezvous::DefaultDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/quenlit/bluetooth";
    return "/tmp/quenlit-" + std::to_string(geteuid()) + "/bluetooth";
}

Rendezvous::Rendezvous(std::string dir) : mDir(dir.empty() ? DefaultDir() : std::move(dir)) {
    while (mDir.size() > 1 && mDir.back() == '/') mDir.pop_back();
    std::string why;
    if (!MakeDirs(mDir, why)) {
        mError = why;
        return;
    }
    // The folder's parent in /tmp is shared with everyone: it must be ours as well.
    if (mDir.rfind("/tmp/", 0) == 0) {
        std::size_t second = mDir.find('/', 5);
        if (second != std::string::npos && !PrivateDir(mDir.substr(0, second), why)) {
            mError = why;
            return;
        }
    }
    if (!PrivateDir(mDir, why)) mError = why;
}

std::string Rendezvous::RecordPath(const std::string& address) const { return mDir + "/host-" + FileKey(address) + ".rec"; }
std::string Rendezvous::PairedPath(const std::string& address) const { return mDir + "/paired-" + FileKey(address) + ".txt"; }

std::int64_t Rendezvous::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool Rendezvous::IsAddress(const std::string& s) {
    if (s.size() != 17) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i % 3 == 2 ? s[i] != ':' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

std::string Rendezvous::CleanName(const std::string& s) {
    std::string out;
    out.reserve(std::min(s.size(), MAX_NAME_BYTES));
    for (char c : s) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    if (out.size() > MAX_NAME_BYTES) {
        std::size_t cut = MAX_NAME_BYTES;
        // Back up over continuation bytes so a multi-byte character is not split.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

bool Rendezvous::WriteAtomically(const std::string& path, const std::string& text) {
    static std::atomic<unsigned> counter{0};
    std::string tmp = mDir + "/.tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bool ok = done == text.size();
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    unlink(tmp.c_str());
    return false;
}

std::optional<std::string> Rendezvous::ReadSmallFile(const std::string& path) const {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(MAX_FILE_BYTES)) {
        close(fd);
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    text.resize(done);
    return text;
}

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
    std::vector<Record> out;
    if (!ok()) return out;
    DIR* d = opendir(mDir.c_str());
    if (!d) return out;
    std::vector<std::string> files;
    while (dirent* e = readdir(d)) {
        std::string f = e->d_name;
        if (f.rfind("host-", 0) == 0 && f.size() == 5 + 17 + 4 && f.compare(f.size() - 4, 4, ".rec") == 0) files.push_back(f);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        auto text = ReadSmallFile(mDir + "/" + f);
        if (!text) continue;
        auto r = ParseRecord(*text);
        if (!r || "host-" + FileKey(r->address) + ".rec" != f) continue;
        if (!ProcessAlive(r->pid)) {
            // Left behind by a game that ended without cleaning up.
            unlink((mDir + "/" + f).c_str());
            continue;
        }
        out.push_back(*r);
    }
    return out;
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
