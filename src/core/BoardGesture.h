// Tells apart what a person does with the board under one finger, two fingers or the
// mouse: a tap (press and release close together and soon), a drag (the press wandered
// further than a tap may), a pinch (a second finger joined) and the wheel. A gesture
// that began on a control or panel belongs to the interface and yields nothing for the
// board, to its end. It reads the frame's input and owns no clock: the time and the
// screen's density are passed in, so a test can drive it frame by frame.
#pragma once

#include <functional>

#include "engine/Math.h"

namespace engine {
class Input;
}

namespace quenlit {

class BoardGesture {
public:
    static constexpr float TAP_SLOP_MM = 3;         // how far a tap may wander
    static constexpr double TAP_SECONDS = 0.5;      // how long a tap may be held

    // What the frame's input means for the board. Pixels are screen pixels, y down.
    struct Frame {
        bool tap = false;
        engine::Vec2 tapAt;      // where the tap went down
        engine::Vec2 pan;        // the finger's movement this frame while dragging
        float pinch = 1;         // finger distance now over before (above 1: spread, zoom in)
        float wheel = 0;         // notches, positive zooms in
    };

    // `overInterface` says whether a press at a pixel lands on a control or panel.
    Frame Update(const engine::Input& in, float dpi, double now, const std::function<bool(engine::Vec2)>& overInterface);

    bool active() const { return mActive; }

private:
    void Begin(engine::Vec2 p, double now, bool blocked);

    bool mActive = false;
    bool mBlocked = false;   // began on the interface
    bool mDragging = false;  // wandered past the tap slop
    bool mPinched = false;   // a second finger took part
    bool mMouse = false;     // the mouse, not a finger, drives it
    engine::Vec2 mStart, mLast;
    double mStartTime = 0;
    int mFinger[2] = {-1, -1};
    engine::Vec2 mFingerLast[2];
};

}  // namespace quenlit
