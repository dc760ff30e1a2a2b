#include "ui/GameManager.h"

#include "engine/World.h"

namespace quenlit {

GameManager* GameManager::Instance() { return engine::World::Current().Instance<GameManager>(); }
void GameManager::Awake() { world().RegisterInstance(this); }
void GameManager::OnDestroy() { world().UnregisterInstance(this); }

}  // namespace quenlit
