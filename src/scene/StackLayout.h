// Stacks the active children of its object top to bottom (or left to right), centred
// as a block in the object's rectangle, each keeping its own size. Children switched on
// or off later (buttons of modes that are not always offered) close the gaps by
// themselves.
#pragma once

#include "engine/Behaviour.h"

namespace quenlit {

class StackLayout : public engine::Behaviour {
public:
    float spacing = 30;       // canvas units between children
    bool horizontal = false;  // a row instead of a column

    void LateUpdate() override { Layout(); }
    void OnEnable() override { Layout(); }
    void Layout();
};

}  // namespace quenlit
