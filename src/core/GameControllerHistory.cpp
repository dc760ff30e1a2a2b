// The sides of the game on screen in the order they were drawn, and taking them back. The
// board is a value, so an undo replays what is kept onto an empty board and repaints the
// pieces from it: nothing of the scene has to be unwound step by step.
#include <algorithm>

#include "core/Box.h"
#include "core/GameController.h"
#include "core/Side.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"

namespace quenlit {

bool GameController::CanUndo() const {
    if (gameType != GameType::Singleplayer || gameState != GameState::Running || ignoreInput || mReplay) return false;
    return UndoKeeps() < mMoves.size();
}

int GameController::MovePlayer(std::size_t i) const { return mMovesWithPlayers[i].player; }

std::size_t GameController::UndoKeeps() const {
    if (mMoves.empty()) return 0;
    if (!AIActive) return mMoves.size() - 1;
    // Against the computer: back to before the person's last side, taking every computer
    // side after it along.
    for (std::size_t i = mMoves.size(); i-- > 0;)
        if (MovePlayer(i) == 0) return i;
    return mMoves.size();
}

bool GameController::Undo() {
    if (!CanUndo()) return false;
    const std::size_t keep = UndoKeeps();
    const std::size_t taken = mMoves.size() - keep;
    const int backTo = MovePlayer(keep);  // who drew the first side taken back moves again
    StopAI();
    std::vector<GameRecord::Move> kept = MovesWithPlayers();
    kept.resize(keep);
    const bool personMoved = std::any_of(kept.begin(), kept.end(), [](const GameRecord::Move& m) { return m.player == 0; });
    Rebuild(kept);
    mBoard.turn = backTo;
    // With no side of the person's left, their next first side picks the computer's corner.
    firstMove = !personMoved;
    world().Log("undo", {{"sides", static_cast<std::int64_t>(taken)}});
    RefreshTurnText();
    RefreshScore();
    SaveProgress();
    if (AIActive && currentPlayer == 1) AI();
    return true;
}

void GameController::Repaint() {
    for (Side* s : mSides) {
        if (!s || !s->sprite) continue;
        const int o = mBoard.sideOwner[static_cast<std::size_t>(s->id)];
        s->sprite->color = o == Board::kNobody ? mOpenSideColor : playersColor[static_cast<std::size_t>(o)];
    }
    for (Box* b : mBoxes)
        if (b) PaintBox(*b, mBoard.owner(mBoard.box(b->row, b->col)));
    ShowLastMove();
}

}  // namespace quenlit
