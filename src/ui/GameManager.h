// The application manager: app-wide state the screens share. For now it keeps where the
// board camera started, which the camera controller's limits are measured from.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace quenlit {

class GameManager : public engine::Behaviour {
public:
    static GameManager* Instance();
    void Awake() override;
    void OnDestroy() override;

    float cameraStartOrthographicSize = 42;
    engine::Vec2 cameraOffset;
};

}  // namespace quenlit
