// The usage events not yet uploaded, kept in a file of their own. Each event is one line
// written to the file in one call as it is logged, so a crash of the game loses none; a
// line torn by a crash mid-write is skipped when the file is read back. Acknowledged
// events leave the front of the queue and the file is rewritten atomically. The queue
// holds at most MAX_EVENTS: later events are dropped until an upload makes room.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace quenlit::platform {

class AnalyticsQueue {
public:
    struct Event {
        std::string id;     // unique across runs: a batch is named by its first event
        std::string name;
        std::string param;
        std::string type;   // string, int, double or long
        std::string value;  // as text
    };

    static constexpr std::size_t MAX_EVENTS = 5000;
    static constexpr std::size_t MAX_FILE_BYTES = 4u << 20;

    AnalyticsQueue() = default;
    ~AnalyticsQueue();
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    // Binds the queue to a file and reads what an earlier run left in it.
    bool Open(const std::string& path);
    bool isOpen() const { return mFd >= 0; }
    // False when the queue is full or the file cannot take the line.
    bool Append(const Event& e);
    const std::deque<Event>& pending() const { return mPending; }
    // The first n events were delivered.
    void DropFront(std::size_t n);
    // Forgets every event and removes the file; the queue is closed.
    void Delete();

    static std::string Line(const Event& e);
    static std::optional<Event> Parse(const std::string& line);

private:
    bool Reopen();

    std::string mPath;
    int mFd = -1;
    std::deque<Event> mPending;
};

}  // namespace quenlit::platform
