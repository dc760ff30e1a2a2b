// Where the game controller placed the board camera, kept by the application manager
// (which registers itself as the current World's `CameraStart`) and read by the camera
// control to measure zoom and pan against. Zero size: nobody has placed the camera yet.
#pragma once

#include "engine/Math.h"

namespace quenlit {

struct CameraStart {
    static CameraStart* Instance();
    virtual ~CameraStart() = default;

    float cameraStartOrthographicSize = 0;
    engine::Vec2 cameraOffset;
};

}  // namespace quenlit
