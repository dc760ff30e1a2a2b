// The firework show: particle bursts in random colour pairs, one every `speed` seconds,
// scattered around `position`, taken from a pool of bursts that is reused while the show
// runs and destroyed when it ends (stopped, or its end time passed).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

namespace quenlit {

class FireworkSpawner : public engine::Behaviour {
public:
    void OnDisable() override;

    // Runs until stopped.
    void StartFirework();
    // Runs until stopped or for `duration` seconds, whichever comes first.
    void StartFirework(float duration);
    // The show ends at its next step; the bursts go with the pool.
    void StopFirework() { mRun = false; }
    bool running() const { return mRun; }
    bool isRunning() const { return mRun; }

    // The first burst in the pool that is not active, else a new one from `firework`
    // (switched off, added to the pool).
    engine::GameObject* GetPooledObject();
    const std::vector<engine::GameObject*>& pool() const { return mPool; }

    // The start and end colour of burst pair i (0 to 7), opaque.
    struct ColorPair {
        engine::Color a, b;
    };
    static ColorPair Pair(int i);

    // One burst: a ParticleBurst whose colour over lifetime is set per burst, and a
    // Deactivation that switches it off.
    engine::Prefab firework;
    engine::Vec3 position;              // centre of the show, board space
    engine::Vec3 dispersion{7, 7, 0};   // half-extent of the random offset per axis
    float speed = 0.2f;                 // seconds between two bursts

private:
    engine::Co Show();
    void ClearPool();
    float Offset(float d);

    bool mRun = false;
    double mTimeEnd = 0;  // game time when the show ends by itself; 0 = no end
    std::vector<engine::GameObject*> mPool;
    std::mt19937 mRng{20240611u};
};

}  // namespace quenlit
