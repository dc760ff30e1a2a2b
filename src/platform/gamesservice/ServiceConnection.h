// One WebSocket to the games service, driven by an I/O thread of its own. Open starts a
// fresh attempt (any earlier socket is dropped); Send queues a text frame for the open
// socket (or for the one being opened). What happens on the socket comes back as reports
// (opened, a text received, lost with the reason), each tagged with the attempt it
// belongs to, in a queue the main thread takes from once a frame. After Close no report
// is queued and the thread is gone. Received frames are limited in size: a service that
// sends more is treated as lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gamesservice/ServiceUrl.h"

namespace quenlit::platform {

class ServiceConnection {
public:
    struct Report {
        enum class Kind { Opened, Text, Lost };
        Kind kind;
        std::uint64_t attempt;
        std::string text;  // the frame, or why the socket was lost
    };

    static constexpr std::size_t MAX_FRAME_BYTES = 1 << 20;

    ServiceConnection();
    ~ServiceConnection();
    ServiceConnection(const ServiceConnection&) = delete;
    ServiceConnection& operator=(const ServiceConnection&) = delete;

    // Returns the new attempt's number.
    std::uint64_t Open(const ServiceUrl& url);
    void Send(std::string text);
    // Drops the socket without a report (signing off; the next Open starts afresh).
    void Drop();
    void Close();

    // The reports so far, oldest first.
    std::vector<Report> Take();

private:
    struct Io;
    void Push(Report r);

    std::unique_ptr<Io> mIo;
    std::thread mThread;
    std::mutex mMutex;
    std::vector<Report> mReports;
    bool mClosed = false;
    std::uint64_t mAttempt = 0;
};

}  // namespace quenlit::platform
