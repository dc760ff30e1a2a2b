// One piece of work run on a thread of its own, so a long computation never holds up a
// frame. Start hands it over; Wait returns its answer, blocking only if it is still
// working; Stop asks it to finish early (the work polls stopRequested) and waits. A job
// runs one piece of work at a time, and its destructor stops and waits, so the work may
// use whatever outlives the job.
//
// Work that counts what it has done (Report, from the work's thread) can be paced by
// that count instead of by the wall clock: ResultWithin(allowance) gives the answer only
// if the work finished within that much counted work. A frame that raises the allowance
// step by step sees the answer on the same frame in every run, however fast the machine,
// and waits at most for the work between two steps, never for the whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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
    // For the work itself: how much it has done so far in all (a count that only grows).
    void Report(std::int64_t done);

    // The answer if the work finished having reported at most `allowance`; nothing once
    // it has reported more (finished or not). Until one of the two is known, waits.
    // Nothing was started: -1.
    std::optional<int> ResultWithin(std::int64_t allowance);
    // What the work last reported.
    std::int64_t reported() const;

private:
    struct State;
    std::unique_ptr<State> mState;
};

}  // namespace engine
