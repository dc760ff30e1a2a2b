// The height a child asks for in a scroll view's stacked content.
#pragma once

#include "engine/Component.h"

namespace engine {

class LayoutElement : public Component {
public:
    float minHeight = -1;  // below zero: use its rect's own height
};

}  // namespace engine
