// Keeps the toast's bubble off the controls of the screen under it: the bubble sits near
// the bottom edge of its panel (which ends above a banner) unless a control a press can
// reach lies there, and then climbs to the lowest free place, sliding sideways at a
// height when the middle is taken (a Ready or Rematch button stays in sight while a
// toast passes). Where no place keeps the gap, one that only touches a control will do;
// where none is free at all, the place covering the least of them. Runs every frame the
// toast shows, so a screen changing under it is followed.
#pragma once

#include "engine/Behaviour.h"

namespace engine {
class GameObject;
}

namespace quenlit {

class ToastPlacement : public engine::Behaviour {
public:
    engine::GameObject* bubble = nullptr;
    float bottom = 150;  // canvas units above the panel's lower edge, when free
    float gap = 24;      // canvas units kept between the bubble and a control

    void LateUpdate() override { Place(); }
    void OnEnable() override { Place(); }
    void Place();
};

}  // namespace quenlit
