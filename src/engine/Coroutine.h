// Timed sequences as C++20 coroutines. A `Co` function suspends on `WaitSeconds`,
// `WaitFrames` or `WaitUntil`; the World's scheduler resumes it in a later frame.
// Each sequence has an owner; stopping the owner's sequences (or destroying the owner)
// destroys the suspended frames, running their locals' destructors. A sequence that
// stops itself or its owner while running is destroyed once it next suspends.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Co {
public:
    struct promise_type {
        // Wake condition written by the awaitables, read by the scheduler.
        double wakeTime = 0;
        std::int64_t wakeFrame = 0;
        std::function<bool()> wakeWhen;

        Co get_return_object() { return Co{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Co() = default;
    explicit Co(Handle h) : mHandle(h) {}
    Co(Co&& o) noexcept : mHandle(o.mHandle) { o.mHandle = {}; }
    Co& operator=(Co&& o) noexcept;
    Co(const Co&) = delete;
    Co& operator=(const Co&) = delete;
    ~Co();

    Handle Release() {
        Handle h = mHandle;
        mHandle = {};
        return h;
    }

private:
    Handle mHandle;
};

// Identifies a started sequence so that it can be stopped alone. 0 means none.
using CoroutineId = std::uint64_t;

class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs the sequence up to its first suspension now, then in later frames.
    CoroutineId Start(const void* owner, Co co);
    void Stop(CoroutineId id);
    void StopAll(const void* owner);
    bool IsRunning(CoroutineId id) const;
    // Destroys every sequence (the World is going away).
    void Clear();
    std::size_t Count(const void* owner) const;

    // Resumes every sequence whose wait is over. Sequences started during the tick wait
    // for the next one.
    void Tick(double now, std::int64_t frame);

    // The clock the awaitables read when they suspend.
    double now = 0;
    std::int64_t frame = 0;

private:
    struct Entry {
        CoroutineId id;
        const void* owner;
        Co::Handle handle;
        bool running = false;
        bool cancelled = false;
    };
    void Resume(Entry& e);
    void Compact();

    std::vector<std::unique_ptr<Entry>> mEntries;
    CoroutineId mNextId = 1;
    int mDepth = 0;  // >0 while resuming: entries are only marked, removed afterwards
};

// Awaitables. They read the clock of the current World's scheduler.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Co::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitFrames {
    int frames = 1;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Co::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits, checking once per frame, until the predicate holds (a web request completed).
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Co::Handle h) const;
    void await_resume() const noexcept {}
};

}  // namespace engine
