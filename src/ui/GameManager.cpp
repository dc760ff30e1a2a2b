#include "ui/GameManager.h"

#include "core/EventHandler.h"
#include "engine/World.h"
#include "util/ScreenUtil.h"

namespace quenlit {

GameManager* GameManager::Instance() { return engine::World::Current().Instance<GameManager>(); }
void GameManager::Awake() { world().RegisterInstance(this); }
void GameManager::OnDestroy() { world().UnregisterInstance(this); }

void GameManager::Start() {
    world().screen().sleepTimeout = -1;  // never sleep while the game runs
    mPrevScreenOrientation = static_cast<int>(ScreenUtil::screenOrientation());
    mCheckScreenOrientationChange = true;
    StartCoroutine(WatchScreenOrientation());
}

void GameManager::OnApplicationQuit() { mCheckScreenOrientationChange = false; }

engine::Co GameManager::WatchScreenOrientation() {
    while (mCheckScreenOrientationChange) {
        co_await engine::WaitSeconds{ORIENTATION_CHECK_INTERVAL};
        if (!mCheckScreenOrientationChange) break;
        int now = static_cast<int>(ScreenUtil::screenOrientation());
        if (now != mPrevScreenOrientation) {
            mPrevScreenOrientation = now;
            EventHandler::ScreenOrientationChanged();
        }
    }
}

}  // namespace quenlit
