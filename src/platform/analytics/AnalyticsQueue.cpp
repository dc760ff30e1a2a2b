/*
 * Keeps waiting events both in memory and in a file with one JSON array per line. Open loads what
 * an earlier run left and rewrites it, Append adds to the file first and then to memory, and
 * DropFront removes delivered events from both. The file descriptor doubles as the open state:
 * while it is negative, Append and DropFront do nothing.
 */
#include "platform/analytics/AnalyticsQueue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "platform/net/PrivateFolder.h"

namespace quenlit::platform {

AnalyticsQueue::~AnalyticsQueue() {
    if (mFd >= 0) close(mFd);
}

std::string AnalyticsQueue::Line(const Event& e) {
    // JSON escapes line breaks inside strings, so an event stays on one line; invalid UTF-8 is
    // replaced instead of throwing.
    return nlohmann::json::array({e.id, e.name, e.param, e.type, e.value}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<AnalyticsQueue::Event> AnalyticsQueue::Parse(const std::string& line) {
    // With exceptions off, bad input gives a discarded value, which is not an array and so fails
    // the next test.
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_array() || j.size() != 5) return std::nullopt;
    for (const auto& part : j)
        if (!part.is_string()) return std::nullopt;
    return Event{j[0].get<std::string>(), j[1].get<std::string>(), j[2].get<std::string>(), j[3].get<std::string>(), j[4].get<std::string>()};
}

// Called again after a rewrite: if that put a new file at the path, the old descriptor would still
// write to the replaced one.
bool AnalyticsQueue::Reopen() {
    if (mFd >= 0) close(mFd);
    mFd = open(mPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    return mFd >= 0;
}

bool AnalyticsQueue::Open(const std::string& path) {
    mPath = path;
    mPending.clear();
    if (std::optional<std::string> text = PrivateFolder::ReadSmallFile(path, MAX_FILE_BYTES)) {
        std::size_t start = 0;
        while (start < text->size() && mPending.size() < MAX_EVENTS) {
            std::size_t end = text->find('\n', start);
            // A last line without its newline is a write cut short.
            if (end == std::string::npos) break;
            // A malformed line is skipped and reading goes on, so it costs one event and not those
            // after it.
            if (std::optional<Event> e = Parse(text->substr(start, end - start))) mPending.push_back(std::move(*e));
            start = end + 1;
        }
    }
    if (!Reopen()) return false;
    // Whatever was torn or unreadable is not carried on into the lines that follow.
    DropFront(0);
    return isOpen();
}

bool AnalyticsQueue::Append(const Event& e) {
    if (mFd < 0 || mPending.size() >= MAX_EVENTS) return false;
    std::string line = Line(e);
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(mFd, line.data() + done, line.size() - done);
        // A signal may interrupt the write before any byte went out; a short write continues from
        // where it stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    // Added only once the whole line is written, so memory holds no event whose write failed.
    mPending.push_back(e);
    return true;
}

void AnalyticsQueue::DropFront(std::size_t n) {
    if (mFd < 0) return;
    // n is capped at the number waiting; with 0 nothing is dropped and the file is just rewritten
    // from memory.
    mPending.erase(mPending.begin(), mPending.begin() + static_cast<std::ptrdiff_t>(std::min(n, mPending.size())));
    std::string text;
    for (const Event& e : mPending) text += Line(e);
    std::size_t slash = mPath.rfind('/');
    // A path without a slash lies in the current folder.
    std::string dir = slash == std::string::npos ? "." : mPath.substr(0, slash);
    if (PrivateFolder::WriteAtomically(dir, mPath, text)) Reopen();
}

void AnalyticsQueue::Delete() {
    if (mFd >= 0) close(mFd);
    // Marks the queue closed, so neither a later Append nor the destructor uses the old
    // descriptor.
    mFd = -1;
    mPending.clear();
    if (!mPath.empty()) unlink(mPath.c_str());
}

}  // namespace quenlit::platform
