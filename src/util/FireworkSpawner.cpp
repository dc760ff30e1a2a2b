#include "util/FireworkSpawner.h"

#include <cstdint>

#include "engine/ParticleBurst.h"
#include "engine/World.h"
#include "util/Deactivation.h"

namespace quenlit {

namespace {

constexpr engine::Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

// Four colour pairs, each in both directions.
constexpr engine::Color kPairs[8][2] = {
    {Rgb(220, 255, 0), Rgb(129, 255, 172)}, {Rgb(129, 255, 172), Rgb(220, 255, 0)},
    {Rgb(86, 239, 253), Rgb(195, 0, 0)},    {Rgb(195, 0, 0), Rgb(86, 239, 253)},
    {Rgb(142, 255, 120), Rgb(255, 164, 0)}, {Rgb(255, 164, 0), Rgb(142, 255, 120)},
    {Rgb(72, 223, 217), Rgb(147, 7, 197)},  {Rgb(147, 7, 197), Rgb(72, 223, 217)},
};

}  // namespace

FireworkSpawner::ColorPair FireworkSpawner::Pair(int i) {
    const auto& p = kPairs[static_cast<std::size_t>(i) & 7];
    return {p[0], p[1]};
}

void FireworkSpawner::OnDisable() {
    // Switched off, the show's sequence is gone: end the show with it rather than leave
    // it running with nothing to step it, and its bursts frozen on the board.
    mRun = false;
    mTimeEnd = 0;
    ClearPool();
}

void FireworkSpawner::StartFirework() {
    mRun = true;
    StartCoroutine(Show());
}

void FireworkSpawner::StartFirework(float duration) {
    mRun = true;
    mTimeEnd = world().time() + duration;
    StartCoroutine(Show());
}

engine::GameObject* FireworkSpawner::GetPooledObject() {
    for (engine::GameObject* go : mPool)
        if (!go->activeSelf()) return go;
    if (!firework) return nullptr;
    engine::GameObject* go = firework.Instantiate(gameObject());
    go->SetActive(false);
    if (auto* burst = go->GetComponent<engine::ParticleBurst>()) burst->Reseed(static_cast<std::uint32_t>(mRng()));
    mPool.push_back(go);
    return go;
}

float FireworkSpawner::Offset(float d) {
    if (d <= 0) return 0;
    return std::uniform_real_distribution<float>(-d, d)(mRng);
}

void FireworkSpawner::ClearPool() {
    for (engine::GameObject* go : mPool) engine::Destroy(go);
    mPool.clear();
}

engine::Co FireworkSpawner::Show() {
    for (;;) {
        // The same tolerance as the sequence clock, so a show of N steps ends on its Nth.
        if (mTimeEnd > 0 && mTimeEnd <= world().time() + 1e-6) {
            mRun = false;
            mTimeEnd = 0;
        }
        if (!mRun) {
            ClearPool();
            co_return;
        }
        int i = std::uniform_int_distribution<int>(0, 7)(mRng);
        engine::GameObject* go = GetPooledObject();
        if (go) {
            // The colours first: switching the burst on fires it.
            if (auto* burst = go->GetComponent<engine::ParticleBurst>()) {
                ColorPair pair = Pair(i);
                burst->colorOverLifetime = engine::ParticleBurst::Gradient::Between(pair.a, pair.b);
            }
            go->SetActive(true);
            go->SetWorldPosition(position + engine::Vec3{Offset(dispersion.x), Offset(dispersion.y), Offset(dispersion.z)});
            if (auto* off = go->GetComponent<Deactivation>()) off->Deactivate(1);
        }
        co_await engine::WaitSeconds{speed};
    }
}

}  // namespace quenlit
