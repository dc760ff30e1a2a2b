// What the game can ask of the display: size in pixels and density. The window backend
// keeps it current; a command-line setting can emulate a phone or a tablet.
#pragma once

#include "engine/Math.h"
#include "engine/Narrow.h"

namespace engine {

struct Screen {
    int width = 1080;
    int height = 1920;
    float dpi = 420;
    int sleepTimeout = -2;  // -1 never sleep, -2 system setting

    // The middle of the screen in pixels: where the camera looks.
    Vec2 Centre() const { return {Narrow<float>(width) / 2.0f, Narrow<float>(height) / 2.0f}; }
};

}  // namespace engine
