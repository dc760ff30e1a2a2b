// The application manager: keeps the screen awake, watches the orientation and announces
// its changes on the hub, and keeps where the board camera started (the camera
// controller's limits are measured from it).
#pragma once

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace quenlit {

class GameManager : public engine::Behaviour {
public:
    static GameManager* Instance();
    void Awake() override;
    void OnDestroy() override;
    void Start() override;
    void OnApplicationQuit() override;

    static constexpr float ORIENTATION_CHECK_INTERVAL = 0.2f;

    float cameraStartFieldOfView = 0;
    float cameraStartOrthographicSize = 0;
    engine::Vec2 cameraOffset;

private:
    engine::Co WatchScreenOrientation();

    bool mCheckScreenOrientationChange = false;
    int mPrevScreenOrientation = 0;
};

}  // namespace quenlit
