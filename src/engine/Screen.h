// What the game can ask of the display: size in pixels and density. The window backend
// keeps it current; a command-line setting can emulate a phone or a tablet.
#pragma once

namespace engine {

struct Screen {
    int width = 1080;
    int height = 1920;
    float dpi = 420;
    int sleepTimeout = -2;  // -1 never sleep, -2 system setting
};

}  // namespace engine
