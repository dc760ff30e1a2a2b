// Base class for the game's scripts: a component that is updated every frame and can
// run timed sequences owned by it; they stop when it is disabled or destroyed.
#pragma once

#include "engine/Component.h"
#include "engine/Coroutine.h"

namespace engine {

class Behaviour : public Component {
public:
    bool WantsUpdate() const override { return true; }
    CoroutineId StartCoroutine(Co co);
    void StopCoroutine(CoroutineId id);
    void StopAllCoroutines();
    bool IsCoroutineRunning(CoroutineId id) const;
};

}  // namespace engine
