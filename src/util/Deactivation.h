// Switches its own object off after a delay: a firework burst that has burnt out, a
// decoration shown for a moment. Switching the object off earlier cancels the wait.
#pragma once

#include "engine/Behaviour.h"

namespace quenlit {

class Deactivation : public engine::Behaviour {
public:
    // Waits `delay` seconds, then switches this object off. Nothing happens while the
    // object is off: an inactive object runs no timed sequences.
    void Deactivate(float delay);

private:
    engine::Co DeactivateAfter(float delay);
};

}  // namespace quenlit
