/*
 * Creates and checks folders private to the user, and reads, replaces and lists small files in
 * them. Open comes first: it makes the missing folders, then judges what really stands at the
 * path, since the other functions do not check the folder themselves. Writers go through a
 * temporary file and a rename, so a reader sees the old content or the new, not a half-written
 * record.
 */
#include "platform/net/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quenlit::platform {

namespace {

// Ours, a real folder (not a link), and nobody else may write into it.
bool PrivateDir(const std::string& path, std::string& why) {
    struct stat st {};
    // lstat looks at a link itself; stat would follow it and report on the folder behind it.
    if (lstat(path.c_str(), &st) != 0) return why = path + ": " + std::strerror(errno), false;
    if (!S_ISDIR(st.st_mode)) return why = path + " is not a folder", false;
    if (st.st_uid != geteuid()) return why = path + " belongs to another user", false;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return why = path + " is writable by others", false;
    return true;
}

// mkdir -p, each new folder private.
bool MakeDirs(const std::string& path, std::string& why) {
    std::size_t i = 0;
    // For "/tmp/a/b" the pieces are "" (skipped), "/tmp", "/tmp/a" and "/tmp/a/b"; the end of the
    // path counts as a slash, so the last part is made too.
    while (i <= path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        std::string partial = path.substr(0, slash);
        // EEXIST says nothing about what is there or whose it is; Open leaves that to PrivateDir.
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return why = partial + ": " + std::strerror(errno), false;
        i = slash + 1;
    }
    return true;
}

}  // namespace

bool PrivateFolder::Open(const std::string& dir, std::string& why) {
    if (!MakeDirs(dir, why)) return false;
    // The folder's parent in /tmp is shared with everyone: it must be ours as well.
    if (dir.rfind("/tmp/", 0) == 0) {
        // The search starts behind "/tmp/": "/tmp/a/b" has "/tmp/a" checked as well, while
        // "/tmp/a" has no second slash and gets just the final check.
        std::size_t second = dir.find('/', 5);
        if (second != std::string::npos && !PrivateDir(dir.substr(0, second), why)) return false;
    }
    return PrivateDir(dir, why);
}

std::string PrivateFolder::Base() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/quenlit";
    return "/tmp/quenlit-" + std::to_string(geteuid());
}

bool PrivateFolder::WriteAtomically(const std::string& dir, const std::string& path, const std::string& text) {
    static std::atomic<unsigned> counter{0};
    // Kept in the target's folder because rename works within one file system. The process id and
    // counter keep concurrent writers apart.
    std::string tmp = dir + "/.tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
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
    // close stands first so that it runs even after a failed write; its own failure also stops the
    // rename.
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    unlink(tmp.c_str());
    return false;
}

std::optional<std::string> PrivateFolder::ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer; the regular-file test below
    // then refuses it.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(maxBytes)) {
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
    // A file that shrank after fstat ends early, and the unread zero bytes are cut off.
    text.resize(done);
    return text;
}

// Signal 0 tests for the process without sending anything; EPERM means it exists but is another
// user's. Zero and negative ids would address process groups.
bool PrivateFolder::ProcessAlive(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

std::vector<std::string> PrivateFolder::RecordFiles(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> files;
    DIR* d = opendir(dir.c_str());
    if (!d) return files;
    const std::size_t size = prefix.size() + 17 + 4;
    while (dirent* e = readdir(d)) {
        std::string f = e->d_name;
        // The exact size is tested before the suffix, so f.size() - 4 cannot wrap on a short name.
        if (f.rfind(prefix, 0) == 0 && f.size() == size && f.compare(f.size() - 4, 4, ".rec") == 0) files.push_back(f);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

void PrivateFolder::Remove(const std::string& path) { unlink(path.c_str()); }

}  // namespace quenlit::platform
