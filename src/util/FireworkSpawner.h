// The celebration effect after a win. The scene decides when it starts; a rematch stops it.
#pragma once

#include "engine/Behaviour.h"

namespace quenlit {

class FireworkSpawner : public engine::Behaviour {
public:
    void StartFirework() { mRun = true; }
    void StopFirework() { mRun = false; }
    bool running() const { return mRun; }

private:
    bool mRun = false;
};

}  // namespace quenlit
