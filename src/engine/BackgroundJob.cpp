/*
 * Runs the work on its own thread and hands the result back through State, whose mutex guards the
 * progress count and the finish. Report and the end of the work both wake ResultWithin, which
 * weighs the count against its allowance. The thread stays joinable after the work returns, so
 * running() turns false only after a Wait, direct or through Stop.
 */
#include "engine/BackgroundJob.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace engine {

struct BackgroundJob::State {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t reported = 0;  // under mutex
    bool finished = false;      // under mutex
    int result = -1;            // written before finished
};

BackgroundJob::BackgroundJob() : mState(std::make_unique<State>()) {}

BackgroundJob::~BackgroundJob() { Stop(); }

void BackgroundJob::Start(std::function<int()> work) {
    Stop();
    // Stop leaves this flag set, and new work would otherwise see a stop request at once.
    mState->stop = false;
    {
        std::lock_guard lock(mState->mutex);
        mState->result = -1;
        mState->reported = 0;
        mState->finished = false;
    }
    mState->thread = std::thread([state = mState.get(), w = std::move(work)] {
        const int result = w();
        std::lock_guard lock(state->mutex);
        state->result = result;
        state->finished = true;
        state->changed.notify_all();
    });
}

int BackgroundJob::Wait() {
    if (mState->thread.joinable()) mState->thread.join();
    std::lock_guard lock(mState->mutex);
    return mState->result;
}

void BackgroundJob::Stop() {
    mState->stop = true;
    Wait();
}

bool BackgroundJob::running() const { return mState->thread.joinable(); }

bool BackgroundJob::stopRequested() const { return mState->stop; }

void BackgroundJob::Report(std::int64_t done) {
    std::lock_guard lock(mState->mutex);
    mState->reported = done;
    mState->changed.notify_all();
}

std::int64_t BackgroundJob::reported() const {
    std::lock_guard lock(mState->mutex);
    return mState->reported;
}

std::optional<int> BackgroundJob::ResultWithin(std::int64_t allowance) {
    if (!mState->thread.joinable()) return Wait();
    std::unique_lock lock(mState->mutex);
    mState->changed.wait(lock, [&] { return mState->finished || mState->reported > allowance; });
    // The count is tested before the finish: with an allowance of 100, work that finished at 120
    // gives nothing.
    if (mState->reported > allowance) return std::nullopt;
    // Wait locks this same mutex, which is not recursive.
    lock.unlock();
    return Wait();
}

}  // namespace engine
