/*
 * Links a side on screen to the game controller's board, which alone holds whether the side is
 * drawn and by whom. OnClick decides whether this device's player may draw now; SetClicked makes
 * the move without checking whose turn it is, then updates the sprite and boxes and raises one
 * event, for a filled box or for the next player.
 */
#include "core/Side.h"

#include "core/Board.h"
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

bool Side::clicked() const {
    const GameController* gc = GameController::Of(*this);
    return gc && id >= 0 && id < gc->board().sideCount() && gc->board().drawn(id);
}

int Side::owner() const {
    const GameController* gc = GameController::Of(*this);
    if (!gc || id < 0 || id >= gc->board().sideCount()) return Board::kNobody;
    return gc->board().sideOwner[static_cast<std::size_t>(id)];
}

void Side::SetClicked(bool value) {
    // A drawn side stays drawn: the board keeps no way back.
    if (!value) return;
    GameController* gc = GameController::Of(*this);
    // Read before the move, so the colour and the log name the player who drew, whatever ApplySide
    // does to the turn.
    const int player = gc->currentPlayer;
    // A refused move changes no colour and raises no event from here.
    if (!gc->ApplySide(id).applied) return;
    if (sprite) sprite->color = gc->playersColor[static_cast<std::size_t>(player)];
    world().Log("side", {{"id", id}, {"player", player}});
    // Both boxes are shown even when the first one filled: one side can close two.
    bool filled = false;
    if (mParents[0] && mParents[0]->CheckFilled()) filled = true;
    if (mParents[1] && mParents[1]->CheckFilled()) filled = true;
    if (filled)
        EventHandler::OnBoxFilled();
    else
        EventHandler::OnNextPlayer();
}

void Side::OnClick() {
    GameController* gc = GameController::Of(*this);
    if (!gc || gc->gameState != GameController::GameState::Running || gc->replaying() || clicked()) return;
    if (gc->gameType == GameController::GameType::Singleplayer) {
        if (gc->AIActive && gc->currentPlayer != 0) return;
    } else {
        Multiplayer* mp = Multiplayer::Instance();
        const MultiplayerParticipant* me = mp ? mp->myParticipantOrNull() : nullptr;
        // Participants count from 1 and currentPlayer from 0: participant 2 may click while
        // currentPlayer is 1.
        if (!me || me->selectedPlayerId != gc->currentPlayer + 1) return;
    }
    if (gc->gameType == GameController::GameType::Singleplayer && gc->firstMove) {
        gc->firstMove = false;
        int half = gc->boardSize() / 2;
        bool top = row < half, left = col < half;
        using S = GameController::StartSide;
        // The corner opposite the click. On a board of size 5 half is 2, so row 1, column 3 is top
        // right and gives BottomLeft; the middle row counts as bottom.
        gc->AIStartSide = top ? (left ? S::BottomRight : S::BottomLeft) : (left ? S::TopRight : S::TopLeft);
    }
    SetClicked(true);
    EventHandler::OnSideClicked(id);
}

}  // namespace quenlit
