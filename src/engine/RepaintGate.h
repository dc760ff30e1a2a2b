// Tells a window whether a frame can be skipped unseen: nothing the scene draws has been
// marked changed (see Tracked.h) since the frame last drawn, and the screen kept its size
// and density. Cheaper than drawing, or recording and comparing, a scene that is still.
#pragma once

#include <cstdint>

#include "engine/Tracked.h"
#include "engine/Screen.h"

namespace engine {

class RepaintGate {
public:
    bool Changed(const Screen& s) const {
        return mVersion != SceneVersion() || s.width != mWidth || s.height != mHeight || s.dpi != mDpi;
    }
    // Call before drawing: changes made while drawing belong to the next frame.
    void Drawing(const Screen& s) {
        mVersion = SceneVersion();
        mWidth = s.width, mHeight = s.height, mDpi = s.dpi;
    }

private:
    std::uint64_t mVersion = 0;  // never a real version: the first frame is drawn
    int mWidth = -1, mHeight = -1;
    float mDpi = -1;
};

}  // namespace engine
