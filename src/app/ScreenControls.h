// What a person sees on the current frame, as a list: every active control and every
// non-empty text of the canvases (topmost canvas last), then one entry per side of the
// board with its rectangle as the camera shows it. Rectangles are screen pixels with the
// origin at the upper-left corner. `interactable` means a press at the entry's centre
// would reach it now: live, switched on, and not covered by anything drawn above it;
// `reachable` that a press somewhere on its shown part reaches it, switched on or not
// (a disabled control still takes room), or for a text that nothing but a control is
// drawn over its middle: what a layout check compares.
#pragma once

#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {
class World;
}

namespace quenlit {

struct ScreenControl {
    std::string path;  // scene path, or Side/ID for a side of the board
    std::string text;  // the entry's own text, or the first text inside a control
    engine::Rect rect;
    engine::Rect shown;  // the part of rect on the screen and inside every clipping list
    bool visible = false;       // some of it lies on the screen and is not clipped away
    bool interactable = false;
    bool reachable = false;
    bool control = false;       // a control (button, toggle, slider, field, list), not a text
    bool list = false;          // a scroll list's area
};

std::vector<ScreenControl> ListScreenControls(engine::World& world);

}  // namespace quenlit
