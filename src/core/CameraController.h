// Zoom and pan of the board camera during a game. The game controller enables it at
// every game start and calls Reset() after placing the camera; the targets it keeps
// start at the camera's own size and position.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class Camera;
}

namespace quenlit {

class CameraController : public engine::Behaviour {
public:
    static CameraController* Instance();
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void Reset();

    float mZoom = 0;
    engine::Vec2 mMove;

private:
    engine::Camera* mCamera = nullptr;
};

}  // namespace quenlit
