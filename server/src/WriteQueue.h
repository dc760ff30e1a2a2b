// The queue in front of a store's one writer thread. Writes pile up while the writer is busy
// and it takes them all at once, so one commit covers many (a group commit). Stop() lets the
// writer finish everything queued, then joins it; a write pushed after that is refused.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quenlit::server {

template <class Job>
class WriteQueue {
public:
    using RunBatch = std::function<void(std::deque<Job>&)>;
    ~WriteQueue() { Stop(); }

    void Start(RunBatch run) {
        mThread = std::thread([this, run = std::move(run)] {
            for (;;) {
                std::deque<Job> batch;
                {
                    std::unique_lock<std::mutex> lock(mMutex);
                    mReady.wait(lock, [this] { return mStopping || !mQueue.empty(); });
                    if (mQueue.empty()) return;
                    batch.swap(mQueue);
                }
                run(batch);
            }
        });
    }
    // False (and `job` untouched) once stopping or never started.
    bool Push(Job& job) {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStopping || !mThread.joinable()) return false;
        mQueue.push_back(std::move(job));
        mReady.notify_one();
        return true;
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
        }
        mReady.notify_all();
        if (mThread.joinable()) mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mReady;
    std::deque<Job> mQueue;
    bool mStopping = false;
    std::thread mThread;
};

}  // namespace quenlit::server
