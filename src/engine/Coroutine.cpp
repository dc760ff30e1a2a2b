/*
 * Keeps started sequences as entries that own their coroutine frames. An awaitable writes a wake
 * time, a wake frame and perhaps a predicate into the promise; Tick sets the clock, tests them and
 * resumes the frame. Stopping marks an entry cancelled and destroys its frame at once if it is
 * suspended; a running one is left for Resume to destroy when it next suspends. Compact then drops
 * the dead entries.
 */
#include "engine/Coroutine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/World.h"

namespace engine {

namespace {
// Waits compare against a time a few ulps short so that sums of frame times that fall
// a hair below the target still wake on the intended frame.
constexpr double kTimeEpsilon = 1e-6;

Scheduler& CurrentScheduler() { return World::Current().scheduler(); }
}  // namespace

void Co::promise_type::unhandled_exception() {
    // Exceptions do not cross our boundaries; one escaping a sequence is a bug of ours.
    std::fputs("quenlit: uncaught exception in a timed sequence\n", stderr);
    std::abort();
}

// Destroys the frame held so far and empties the source, so that a frame has one owner; assigning
// to itself must not destroy it.
Co& Co::operator=(Co&& o) noexcept {
    if (this != &o) {
        if (mHandle) mHandle.destroy();
        mHandle = o.mHandle;
        o.mHandle = {};
    }
    return *this;
}

Co::~Co() {
    if (mHandle) mHandle.destroy();
}

Scheduler::~Scheduler() { Clear(); }

void Scheduler::Clear() {
    for (auto& e : mEntries)
        if (e->handle && !e->running) {
            e->handle.destroy();
            e->handle = {};
        }
    mEntries.clear();
}

CoroutineId Scheduler::Start(const void* owner, Co co) {
    Co::Handle h = co.Release();
    if (!h) return 0;
    // Entries are held by pointer, so e stays valid in Resume even if the sequence starts others
    // and the vector grows.
    auto entry = std::make_unique<Entry>(Entry{mNextId++, owner, h});
    Entry& e = *entry;
    // Copied now, because Compact may erase an entry that finished in its first run.
    CoroutineId id = e.id;
    mEntries.push_back(std::move(entry));
    Resume(e);
    Compact();
    return id;
}

void Scheduler::Resume(Entry& e) {
    e.running = true;
    ++mDepth;
    e.handle.resume();
    --mDepth;
    e.running = false;
    if (e.cancelled || e.handle.done()) {
        e.handle.destroy();
        e.handle = {};
        e.cancelled = true;
    }
}

void Scheduler::Stop(CoroutineId id) {
    for (auto& e : mEntries) {
        if (e->id != id || e->cancelled) continue;
        e->cancelled = true;
        if (!e->running) {
            e->handle.destroy();
            e->handle = {};
        }
    }
    Compact();
}

void Scheduler::StopAll(const void* owner) {
    for (auto& e : mEntries) {
        if (e->owner != owner || e->cancelled) continue;
        e->cancelled = true;
        if (!e->running) {
            e->handle.destroy();
            e->handle = {};
        }
    }
    Compact();
}

// False as soon as a sequence is cancelled, even if it is still running towards its next
// suspension.
bool Scheduler::IsRunning(CoroutineId id) const {
    for (auto& e : mEntries)
        if (e->id == id) return !e->cancelled;
    return false;
}

std::size_t Scheduler::Count(const void* owner) const {
    std::size_t n = 0;
    for (auto& e : mEntries)
        if (e->owner == owner && !e->cancelled) ++n;
    return n;
}

void Scheduler::Compact() {
    // Erasing during a resume would shift the indexes Tick is walking and free an entry Resume
    // still uses.
    if (mDepth > 0) return;
    mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(), [](const std::unique_ptr<Entry>& e) { return e->cancelled && !e->handle; }),
                   mEntries.end());
}

void Scheduler::Tick(double t, std::int64_t f) {
    now = t;
    frame = f;
    std::size_t n = mEntries.size();
    ++mDepth;
    for (std::size_t i = 0; i < n; ++i) {
        Entry& e = *mEntries[i];
        if (e.cancelled || e.running) continue;
        auto& p = e.handle.promise();
        // Both limits must be met: a wake time of 2.0 passes at 1.9999995, but not before the wake
        // frame.
        if (frame < p.wakeFrame || now < p.wakeTime - kTimeEpsilon) continue;
        if (p.wakeWhen && !p.wakeWhen()) continue;
        // Cleared before resuming, as the sequence may set a new predicate, and a later timed wait
        // must not inherit this one.
        p.wakeWhen = nullptr;
        Resume(e);
    }
    --mDepth;
    Compact();
}

void WaitSeconds::await_suspend(Co::Handle h) const noexcept {
    Scheduler& s = CurrentScheduler();
    h.promise().wakeTime = s.now + seconds;
    // Even a wait of zero seconds lasts until the next frame.
    h.promise().wakeFrame = s.frame + 1;
}

void WaitFrames::await_suspend(Co::Handle h) const noexcept {
    Scheduler& s = CurrentScheduler();
    // Zero leaves the frame count alone to decide: 3 frames from frame 10 wakes at 13, and 0
    // frames counts as 1.
    h.promise().wakeTime = 0;
    h.promise().wakeFrame = s.frame + std::max(1, frames);
}

void WaitUntil::await_suspend(Co::Handle h) const {
    Scheduler& s = CurrentScheduler();
    h.promise().wakeTime = 0;
    h.promise().wakeFrame = s.frame + 1;
    h.promise().wakeWhen = predicate;
}

}  // namespace engine
