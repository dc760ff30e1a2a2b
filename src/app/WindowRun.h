// The windowed front end: opens the SDL window, builds the game and runs it at the
// harness's fixed 60 Hz step (so a journal of the session replays headlessly to the same
// log), paced in wall time by vsync or sleeping out the frame. With --record it journals
// the session as a harness script.
#pragma once

#include <functional>

#include "app/AppOptions.h"

namespace engine {
class World;
}

namespace quenlit {

class WindowRun {
public:
    // Runs until the window closes, the game quits or --exit-after-frames; returns the exit
    // code. `beforeFrame`, when given, runs before each frame's events are read, with the
    // frame's number from 1 (tests push synthetic events there).
    static int Run(const AppOptions& o, engine::World& world, const std::function<void(int frame)>& beforeFrame = {});
};

}  // namespace quenlit
