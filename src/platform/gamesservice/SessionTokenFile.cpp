/*
 * Keeps a token in a small file of one line. Load checks the opened file before reading it and
 * gives nothing on any doubt. Save writes a temporary file beside the target and renames it into
 * place, so a reader finds the old token or the new one, never half of one.
 */
#include "platform/gamesservice/SessionTokenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quenlit::platform {

namespace {

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string Parent(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// mkdir -p, new folders private to the user.
bool MakeFolders(const std::string& dir) {
    if (dir.empty() || dir == "/" || dir == ".") return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!MakeFolders(Parent(dir))) return false;
    // EEXIST counts as success because another process may create the folder after the stat above.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool Printable(const std::string& s) {
    for (unsigned char c : s)
        if (c <= ' ' || c >= 0x7f) return false;
    return !s.empty();
}

}  // namespace

std::optional<std::string> SessionTokenFile::Load(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the
    // open from hanging on a FIFO.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string text;
    // Checked on the descriptor, so the answers concern the very file that is read. The size limit
    // includes the newline Save adds, leaving 511 bytes for the token.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_size <= static_cast<off_t>(MAX_TOKEN_BYTES)) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
    }
    ::close(fd);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!Printable(text)) return std::nullopt;
    return text;
}

bool SessionTokenFile::Save(const std::string& path, const std::string& token) {
    const std::string dir = Parent(path);
    if (!MakeFolders(dir)) {
        std::fprintf(stderr, "games service: cannot create the folder for %s\n", path.c_str());
        return false;
    }
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep concurrent saves apart; staying in the target's folder keeps the
    // rename within one file system.
    std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "games service: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::string text = token + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    bool ok = done == text.size() && ::fsync(fd) == 0;
    // close stands first so that it runs even when ok is already false.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
    ::unlink(tmp.c_str());
    std::fprintf(stderr, "games service: cannot write %s\n", path.c_str());
    return false;
}

void SessionTokenFile::Remove(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace quenlit::platform
