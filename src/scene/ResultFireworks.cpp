#include "scene/ResultFireworks.h"

#include <algorithm>

#include "core/GameController.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "util/FireworkSpawner.h"

namespace quenlit {

namespace {

constexpr float kDotSpacing = 7.875f;  // board units between neighbouring dots

bool ShowsWin(const GameController& gc) {
    engine::GameObject* result = gc.mGamePanel ? gc.mGamePanel->Find("ResultPanel/GameResult") : nullptr;
    auto* text = result ? result->GetComponent<engine::Text>() : nullptr;
    // "You Won!" on this device's own win; on a shared device whoever won ("Player 2 won!").
    static const std::string kWon = " won!";
    return text && (text->text == "You Won!" || (text->text->size() > kWon.size() && text->text->ends_with(kWon)));
}

}  // namespace

void ResultFireworks::Update() {
    GameController* gc = GameController::Instance();
    if (!gc || !spawner) return;
    bool ended = gc->gameState == GameController::GameState::Ended;
    if (ended && !mWasEnded && ShowsWin(*gc) && !spawner->running()) {
        float n = static_cast<float>(gc->boardSize());
        float half = n * kDotSpacing / 2;
        spawner->position = {0, 0, 0};
        spawner->dispersion = {half * 0.75f, half * 0.75f, 0};
        // Bursts grow with the board, but not below a size that still reads on a phone.
        float scale = std::max(0.8f, n / 5);
        spawner->gameObject().transform.localScale = {scale, scale};
        spawner->StartFirework();
    }
    if (!ended && mWasEnded && spawner->running()) spawner->StopFirework();
    mWasEnded = ended;
}

}  // namespace quenlit
