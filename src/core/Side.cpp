#include "core/Side.h"

#include "core/Box.h"
#include "core/EventHandler.h"
#include "core/GameController.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"

namespace quenlit {

void Side::AddParent(Box* box) {
    if (!mParents[0])
        mParents[0] = box;
    else if (!mParents[1])
        mParents[1] = box;
}

void Side::SetClicked(bool value) {
    if (!value) {
        mClicked = false;
        return;
    }
    GameController* gc = GameController::Instance();
    mClicked = true;
    mBelongToPlayer = gc->currentPlayer;
    if (sprite) sprite->color = gc->playersColor[static_cast<std::size_t>(gc->currentPlayer)];
    world().Log("side", {{"id", id}, {"player", gc->currentPlayer}});
    // Both boxes are checked even when the first one filled: one side can close two.
    bool filled = false;
    if (mParents[0] && mParents[0]->CheckFilled()) filled = true;
    if (mParents[1] && mParents[1]->CheckFilled()) filled = true;
    if (filled)
        EventHandler::OnBoxFilled();
    else
        EventHandler::OnNextPlayer();
}

void Side::OnClick() {
    GameController* gc = GameController::Instance();
    if (!gc || gc->gameState != GameController::GameState::Running || mClicked) return;
    if (gc->gameType == GameController::GameType::Singleplayer) {
        if (gc->AIActive && gc->currentPlayer != 0) return;
    } else {
        Multiplayer* mp = Multiplayer::Instance();
        const MultiplayerParticipant* me = mp ? mp->myParticipantOrNull() : nullptr;
        if (!me || me->selectedPlayerId != gc->currentPlayer + 1) return;
    }
    if (gc->gameType == GameController::GameType::Singleplayer && gc->firstMove) {
        gc->firstMove = false;
        int half = gc->boardSize() / 2;
        bool top = row < half, left = col < half;
        using S = GameController::StartSide;
        gc->AIStartSide = top ? (left ? S::BottomRight : S::BottomLeft) : (left ? S::TopRight : S::TopLeft);
    }
    SetClicked(true);
    EventHandler::OnSideClicked(id);
}

}  // namespace quenlit
