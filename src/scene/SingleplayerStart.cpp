#include "scene/SingleplayerStart.h"

#include "core/GameController.h"
#include "ui/GameSetupUI.h"
#include "ui/UIController.h"

namespace quenlit {

bool StartSingleplayerGame(int size, bool ai, bool aiStarts) {
    GameController* gc = GameController::Instance();
    if (!gc || size < GameController::BOARD_MIN_SIZE || size > GameController::BOARD_MAX_SIZE) return false;
    // A game started before the first frame still finds the app started: the start-up's
    // menu would otherwise cover the board at that frame.
    if (UIController* ui = UIController::Instance()) ui->StartUp();
    gc->gameType = GameController::GameType::Singleplayer;
    gc->SetBoardSize(size);
    gc->AIActive = ai;
    gc->aiStarts = aiStarts;
    for (int p = 1; p <= 2; ++p) gc->playersColor[static_cast<std::size_t>(p - 1)] = GameSetupUI::StoredPlayerColor(p);
    gc->StartGame();
    return true;
}

}  // namespace quenlit
