// One piece of work run on a thread of its own, so a long computation never holds up a
// frame. Start hands it over; Wait returns its answer, blocking only if it is still
// working; Stop asks it to finish early (the work polls stopRequested) and waits. A job
// runs one piece of work at a time, and its destructor stops and waits, so the work may
// use whatever outlives the job.
#pragma once

#include <functional>
#include <memory>

namespace engine {

class BackgroundJob {
public:
    BackgroundJob();
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Stops any earlier work first.
    void Start(std::function<int()> work);
    // The work's answer; -1 when nothing was started or it was stopped before it began.
    int Wait();
    void Stop();
    bool running() const;
    // For the work itself: true once Stop was called.
    bool stopRequested() const;

private:
    struct State;
    std::unique_ptr<State> mState;
};

}  // namespace engine
