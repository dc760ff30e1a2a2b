#include "scene/SingleplayerStart.h"

#include "core/GameController.h"
#include "ui/GameSetupUI.h"
#include "ui/UIController.h"

namespace quenlit {

bool StartSingleplayerGame(int size, bool ai, bool aiStarts, OpponentLevel level) {
    GameController* gc = GameController::Instance();
    if (!gc || size < GameController::BOARD_MIN_SIZE || size > GameController::BOARD_MAX_SIZE) return false;
    // A game started before the first frame still finds the app started: the start-up's
    // menu would otherwise cover the board at that frame.
    if (UIController* ui = UIController::Instance()) ui->StartUp();
    gc->opponentLevel = level;
    return gc->StartSingleplayerGame(size, ai, aiStarts, {GameSetupUI::StoredPlayerColor(1), GameSetupUI::StoredPlayerColor(2)});
}

}  // namespace quenlit
