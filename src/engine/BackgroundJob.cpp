#include "engine/BackgroundJob.h"

#include <atomic>
#include <thread>

namespace engine {

struct BackgroundJob::State {
    std::thread thread;
    std::atomic<bool> stop{false};
    int result = -1;
};

BackgroundJob::BackgroundJob() : mState(std::make_unique<State>()) {}

BackgroundJob::~BackgroundJob() { Stop(); }

void BackgroundJob::Start(std::function<int()> work) {
    Stop();
    mState->stop = false;
    mState->result = -1;
    mState->thread = std::thread([state = mState.get(), w = std::move(work)] { state->result = w(); });
}

int BackgroundJob::Wait() {
    if (mState->thread.joinable()) mState->thread.join();
    return mState->result;
}

void BackgroundJob::Stop() {
    mState->stop = true;
    Wait();
}

bool BackgroundJob::running() const { return mState->thread.joinable(); }

bool BackgroundJob::stopRequested() const { return mState->stop; }

}  // namespace engine
