#include "engine/FileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporary = ".tmp-";

// Closes the descriptor it holds when it goes away.
struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int f) : fd(f) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

constexpr const char* kSpecialFile = "it is a device, pipe or socket, not a file";

bool IsSpecial(mode_t mode) { return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode); }

// Writes all of `data`, retrying short writes; false with errno set on failure.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

FileStore::FileStore(std::string folder) : mFolder(std::move(folder)) {
    if (!mFolder.empty()) RemoveStaleTemporaries(mFolder, "");
}

std::string FileStore::PathOf(const std::string& name) const { return (fs::path(mFolder) / name).string(); }

std::optional<std::string> FileStore::Write(const std::string& name, std::string_view text) {
    if (name.empty() || name.find('/') != std::string::npos || name.find(kTemporary) != std::string::npos)
        return "'" + name + "' is not a plain file name";
    if (mFolder.empty()) {
        mMemory[name].assign(text);  // in the last text's room, not a new one
        return std::nullopt;
    }
    return WriteAtomically(PathOf(name), text);
}

FileStore::ReadResult FileStore::Read(const std::string& name) const {
    if (!mFolder.empty()) return ReadWhole(PathOf(name));
    ReadResult r;
    auto it = mMemory.find(name);
    if (it == mMemory.end())
        r.missing = true;
    else
        r.text = it->second;
    return r;
}

void FileStore::Remove(const std::string& name) {
    if (mFolder.empty()) {
        mMemory.erase(name);
        return;
    }
    std::error_code ec;
    fs::remove(PathOf(name), ec);
}

std::vector<std::string> FileStore::Names() const {
    std::vector<std::string> out;
    if (mFolder.empty()) {
        for (const auto& [name, text] : mMemory) out.push_back(name);
        return out;
    }
    std::error_code ec;
    for (fs::directory_iterator it(mFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code fileEc;
        if (name.find(kTemporary) != std::string::npos || !fs::is_regular_file(it->symlink_status(fileEc))) continue;
        out.push_back(std::move(name));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> FileStore::WriteAtomically(const std::string& path, std::string_view text) {
    fs::path target(path);
    if (target.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return "cannot create its folder: " + ec.message();
    }
    // The temporary file sits beside the target: rename is only atomic within one file system.
    std::string tmpName = path + std::string(kTemporary) + "XXXXXX";
    std::vector<char> tmpBuf(tmpName.begin(), tmpName.end());
    tmpBuf.push_back('\0');
    FileDescriptor tmp(::mkstemp(tmpBuf.data()));
    if (tmp.fd < 0) return "cannot create a temporary file: " + ErrnoText(errno);
    tmpName = tmpBuf.data();
    auto failAndRemove = [&](const std::string& what) -> std::optional<std::string> {
        int err = errno;
        ::unlink(tmpName.c_str());
        return what + ": " + ErrnoText(err);
    };
    if (!WriteAll(tmp.fd, text)) return failAndRemove("cannot write");
    // Without fsync a crash after the rename can leave an empty file under the real name.
    if (::fsync(tmp.fd) != 0) return failAndRemove("cannot sync");
    if (::close(tmp.Release()) != 0) return failAndRemove("cannot close");
    if (struct stat st {}; ::lstat(path.c_str(), &st) == 0 && IsSpecial(st.st_mode)) {
        ::unlink(tmpName.c_str());
        return std::string("cannot replace the old file: ") + kSpecialFile;
    }
    if (::rename(tmpName.c_str(), path.c_str()) != 0) return failAndRemove("cannot replace the old file");
    // Make the rename itself durable; failing here loses nothing that was there before.
    std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) ::fsync(dir.fd);
    return std::nullopt;
}

FileStore::ReadResult FileStore::ReadWhole(const std::string& path) {
    ReadResult result;
    // Non-blocking, so a pipe in the file's place cannot hang the game at its first read.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) {
        // ENOTDIR: a folder on the way is a plain file, so there is no file either; the
        // first write will say what is wrong.
        if (errno == ENOENT || errno == ENOTDIR) {
            result.missing = true;
        } else {
            result.error = "cannot open it: " + ErrnoText(errno);
            result.unreadable = true;
        }
        return result;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        result.error = "cannot read it: " + ErrnoText(errno);
        result.unreadable = true;
        return result;
    }
    if (IsSpecial(st.st_mode)) {
        // A device or a pipe (say /dev/null given as the file) is nobody's data: it is
        // neither moved aside nor replaced, which for root would break the device.
        result.error = kSpecialFile;
        result.unreadable = true;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = "it is not a regular file";
        return result;
    }
    char buf[16384];
    for (;;) {
        if (result.text.size() > MAX_FILE_BYTES) {
            result.error = "it is far too large";
            return result;
        }
        ssize_t n = ::read(file.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = "cannot read it: " + ErrnoText(errno);
            result.unreadable = true;
            return result;
        }
        if (n == 0) break;
        result.text.append(buf, static_cast<std::size_t>(n));
    }
    return result;
}

// Temporary files are named after their file plus ".tmp-" and six characters; one that
// old was left by a run killed mid-save. Younger ones may be another run's save.
void FileStore::RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
    auto staleBefore = fs::file_time_type::clock::now() - std::chrono::seconds(STALE_TEMPORARY_SECONDS);
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        const std::size_t mark = name.rfind(kTemporary);
        if (mark == std::string::npos || name.size() != mark + kTemporary.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!prefix.empty() && mark != prefix.size()) continue;
        std::error_code fileEc;
        if (!fs::is_regular_file(it->symlink_status(fileEc)) || fileEc) continue;
        auto written = fs::last_write_time(it->path(), fileEc);
        if (!fileEc && written < staleBefore) fs::remove(it->path(), fileEc);
    }
}

}  // namespace engine
