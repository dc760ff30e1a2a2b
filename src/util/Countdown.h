// A countdown in seconds with no clock of its own: its owner advances it with each
// frame's elapsed time, so it runs only while updated. It stops itself at zero and
// remembers that it finished until started or reset again.
#pragma once

#include <string>

namespace quenlit {

class Countdown {
public:
    // Time left starts at 0, so a countdown created active finishes on its first
    // update unless Start() is called.
    Countdown(bool active, float time);

    float InitTime() const { return mInitTime; }
    void SetInitTime(float time) { mInitTime = time; }
    bool Active() const { return mActive; }
    bool Finished() const { return mFinished; }
    float TimeLeft() const { return mTimeLeft; }
    float Elapsed() const { return mInitTime - mTimeLeft; }

    void Start();
    void Update(float deltaTime);
    void Stop();
    void Pause();
    // Leaves the time left and the finished flag alone.
    void Resume();
    void Reset();

    // "[Countdown: active=True, initTime=3, timeLeft=2.5]".
    std::string ToString() const;

private:
    bool mActive = false;
    float mInitTime = 0;
    float mTimeLeft = 0;
    bool mFinished = false;
};

}  // namespace quenlit
