// A journal of a windowed session, written as a harness script: every input the backend
// fed the World (touches, mouse, wheel, keys, text), in the harness's low-level `input`
// commands, with the frames stepped in between as `frames N`, the screen size as `screen`
// and a game started from the command line as `game`. The windowed loop steps the World
// at the harness's fixed rate, so `quenlit --headless --script FILE` replays the session
// to the same log. Each line is flushed as written: a session that crashes keeps its journal.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "engine/Input.h"

namespace engine {
class World;
}

namespace quenlit {

class Journal {
public:
    // Null, with the reason in `error`, when the file cannot be written.
    static std::unique_ptr<Journal> Open(const std::string& path, std::string& error);
    // Flushes the frames still counted and ends the script with `quit`.
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // From now on every input the World's backend feeds in is written down.
    void Attach(engine::World& world);
    // The World's screen as it is now, when it differs from the last one written.
    void Screen(int width, int height, float dpi);
    // A one-device game started before the first frame; that frame is the `game` line's.
    void QuickGame(int size, bool ai, bool aiStarts);
    // The World stepped one frame.
    void FrameStepped();

    // The `input` line of one backend call (also used by the harness's own tests).
    static std::string Line(const engine::Input::Event& e);

private:
    explicit Journal(std::FILE* file) : mFile(file) {}
    void Write(const std::string& line);
    void FlushFrames();

    std::FILE* mFile;
    int mPendingFrames = 0;
    std::string mGameLine;  // written once the first frame has taken its input
    int mWidth = 0, mHeight = 0;
    float mDpi = 0;
    engine::World* mWorld = nullptr;
};

}  // namespace quenlit
