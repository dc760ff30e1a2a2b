// Lays out a device list of the connection screens: the list object's own text is its
// title at the top, its children (the entries) are stacked under it in child order, each
// keeping its own height, and the list grows or shrinks to hold them, so a scroll view
// stacking lists sees each list's true height.
#pragma once

#include "engine/Behaviour.h"

namespace quenlit {

class DeviceListLayout : public engine::Behaviour {
public:
    float header = 100;  // canvas units kept for the title
    float spacing = 16;  // between entries
    float footer = 20;   // under the last entry

    void OnEnable() override { Layout(); }
    void LateUpdate() override { Layout(); }
    void Layout();
};

}  // namespace quenlit
