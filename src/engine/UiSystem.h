// Routes the pointer and the keyboard to canvas widgets: a press (mouse button or first
// touch) picks the topmost live graphic under it that catches rays (and is not clipped
// away by a mask) and the control it belongs to; a hold drags that control; a release
// over the same control clicks it. A press that moves off in a scroll view scrolls it
// instead (unless the control drags itself, as a slider does). The wheel scrolls the view
// under the mouse; the focused input field takes the frame's typing, and a press
// anywhere else ends its edit. Runs once a frame before the behaviours' Update.
#pragma once

#include "engine/Math.h"

namespace engine {

class Graphic;
class ScrollRect;
class Selectable;
class World;

class UiSystem {
public:
    void Process(World& world);
    // The topmost raycast-catching graphic at a screen pixel, or nullptr.
    static Graphic* Pick(World& world, struct Vec2 screenPixel);
    // Whether anything of the interface is drawn at a screen pixel, whether or not it
    // takes presses (a toast, a bar's backdrop): what lies under it is out of reach.
    static bool Covers(World& world, Vec2 screenPixel);
    // A control switched off while pressed: it lets go, unclicked.
    void Forget(Selectable* s);

private:
    static Graphic* Topmost(World& world, Vec2 p, bool drawnOnly);
    void Keys(World& world);
    void Wheel(World& world, Vec2 p);

    Selectable* mPressed = nullptr;
    ScrollRect* mPressScroll = nullptr;  // the scroll view around the pressed control
    Vec2 mPressStart;
};

}  // namespace engine
