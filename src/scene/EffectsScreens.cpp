#include "core/GameController.h"
#include "engine/GameObject.h"
#include "engine/ParticleBurst.h"
#include "scene/ResultFireworks.h"
#include "scene/SceneContext.h"
#include "util/Deactivation.h"
#include "util/FireworkSpawner.h"

namespace quenlit {

namespace {

// One firework burst: a ring of sparks that lasts as long as the spawner keeps it on.
void BuildBurst(engine::GameObject& go) {
    auto* burst = go.AddComponent<engine::ParticleBurst>();
    burst->particleCount = 48;
    burst->lifetime = 1.0f;
    burst->minSpeed = 12;
    burst->maxSpeed = 20;
    burst->drag = 2.4f;
    burst->gravity = -6;
    burst->startSize = 1.5f;
    burst->endSize = 0.3f;
    burst->sortingOrder = 10;  // above dots, sides and boxes
    go.AddComponent<Deactivation>();
}

}  // namespace

void BuildEffects(SceneContext& ctx) {
    engine::GameObject* fireworks = ctx.board->Find("Fireworks");
    if (!fireworks) fireworks = ctx.board->AddChild("Fireworks");
    auto* spawner = fireworks->GetComponent<FireworkSpawner>();
    if (!spawner) spawner = fireworks->AddComponent<FireworkSpawner>();
    ctx.gameController->mFireworkSpawner = spawner;
    spawner->firework = engine::Prefab("Firework", BuildBurst);
    // The watcher lives beside the show: the scene, not the game, decides when it starts.
    fireworks->AddComponent<ResultFireworks>()->spawner = spawner;
}

}  // namespace quenlit
