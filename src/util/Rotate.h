// A constant spin about the axis out of the board, for decorations.
#pragma once

#include "engine/Behaviour.h"

namespace quenlit {

class Rotate : public engine::Behaviour {
public:
    void Update() override;

    float speed = -650;  // degrees per second; below zero turns clockwise
};

}  // namespace quenlit
