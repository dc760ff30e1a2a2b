// The headless front end: runs the real game on a fixed 60 Hz clock, driven by a script
// of one command per line, and writes what happened as JSON lines. Input commands go
// through the same input path as a person's touches and clicks.
// Exit codes: 0 done, 2 a bad script line or path, 3 an `until` that timed out.
// It keeps only the events an `until` can still see (the previous command's onwards), with
// long texts cut as the journal writes them, so a long script runs in bounded memory;
// whoever wants every event whole adds a sink of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "engine/EventLog.h"
#include "engine/Math.h"

namespace engine {
class GameObject;
class OffscreenRenderer;
class World;
}  // namespace engine

namespace quenlit {

class Harness {
public:
    static constexpr int FRAME_RATE = 60;
    static constexpr int EXIT_OK = 0;
    static constexpr int EXIT_SCRIPT_ERROR = 2;
    static constexpr int EXIT_TIMEOUT = 3;

    explicit Harness(engine::World& world, bool realtime = false);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Runs every line; stops at the first failing one or at `quit`.
    int Run(std::istream& script, const std::string& scriptName = "script");
    // One line. Returns an exit code; `done` becomes true after `quit`.
    int Execute(const std::string& line, bool& done);

    void StepFrames(int n);
    std::size_t heldEvents() const { return mEvents.size(); }
    const std::string& lastError() const { return mLastError; }

    // The single active object whose scene path is `path` or ends with "/" + path.
    engine::GameObject* Resolve(const std::string& path, std::string& error) const;

private:
    int Fail(int code, const std::string& message);
    int CmdGame(const std::vector<std::string>& words);
    int CmdSide(const std::vector<std::string>& words);
    int CmdReplay(const std::vector<std::string>& words);
    int CmdTap(const std::vector<std::string>& words);
    int CmdUntil(const std::vector<std::string>& words);
    int CmdShot(const std::vector<std::string>& words);
    int CmdSet(const std::vector<std::string>& words, const std::string& line);
    void PressAt(engine::Vec2 pixel, bool asTouch);
    int CmdControls(const std::vector<std::string>& words);
    int CmdDrag(const std::vector<std::string>& words);
    int CmdPinch(const std::vector<std::string>& words);
    int CmdWheel(const std::vector<std::string>& words);
    void MoveFingers(const std::vector<engine::Vec2>& from, const std::vector<engine::Vec2>& to, int frames);

    engine::World& mWorld;
    bool mRealtime;
    // Numbered from the first event logged; mEvents holds those from mFirstHeld on.
    std::deque<engine::LogEvent> mEvents;
    std::size_t mFirstHeld = 0;
    std::size_t mCommandStartEvent = 0;   // events of the previous command onwards are seen by `until`
    std::size_t mPreviousStartEvent = 0;
    std::string mLastError;
    std::string mLocation;
    std::unique_ptr<engine::OffscreenRenderer> mShots;
    std::int64_t mNextFrameDue = 0;  // realtime pacing, steady-clock nanoseconds
};

}  // namespace quenlit
