// Marks an object whose children are drawn clipped to its rectangle (a scroll view's
// viewport).
#pragma once

#include "engine/Component.h"

namespace engine {

class RectMask : public Component {
public:
    Kind kind() const override { return Kind::Mask; }
};

}  // namespace engine
