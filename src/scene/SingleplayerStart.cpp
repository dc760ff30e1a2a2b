#include "scene/SingleplayerStart.h"

#include "core/GameController.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"

namespace quenlit {

bool StartSingleplayerGame(int size, bool ai, bool aiStarts) {
    GameController* gc = GameController::Instance();
    if (!gc || size < GameController::BOARD_MIN_SIZE || size > GameController::BOARD_MAX_SIZE) return false;
    gc->gameType = GameController::GameType::Singleplayer;
    gc->SetBoardSize(size);
    gc->AIActive = ai;
    gc->aiStarts = aiStarts;
    for (int p = 1; p <= 2; ++p) {
        engine::Color c;
        c.r = Prefs::Load(SingleplayerPlayerColorKey(p, 'r'), SingleplayerPlayerColorDefault(p, 'r'));
        c.g = Prefs::Load(SingleplayerPlayerColorKey(p, 'g'), SingleplayerPlayerColorDefault(p, 'g'));
        c.b = Prefs::Load(SingleplayerPlayerColorKey(p, 'b'), SingleplayerPlayerColorDefault(p, 'b'));
        c.a = 1;
        gc->playersColor[static_cast<std::size_t>(p - 1)] = c;
    }
    gc->StartGame();
    return true;
}

}  // namespace quenlit
