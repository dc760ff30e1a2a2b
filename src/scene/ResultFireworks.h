// Starts the firework show over the board when a game ends in "You Won!" and ends it
// when the game leaves its result (a rematch stops it too). The show is sized to the
// board, so bursts land over it on small and large boards alike.
#pragma once

#include "engine/Behaviour.h"

namespace quenlit {

class FireworkSpawner;

class ResultFireworks : public engine::Behaviour {
public:
    void Update() override;

    FireworkSpawner* spawner = nullptr;

private:
    bool mWasEnded = false;
};

}  // namespace quenlit
