/*
 * Ties a scene box to its four sides in both directions, reads from the controller's board how
 * many are drawn, and shows, logs and counts the claim once all four are.
 */
#include "core/Box.h"

#include "core/Board.h"
#include "core/GameController.h"
#include "core/Side.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"

namespace quenlit {

// Null only clears the pointer here; the former side is not told.
void Box::SetTopSide(Side* o) {
    mTopSide = o;
    if (o) o->AddParent(this);
}
void Box::SetLeftSide(Side* o) {
    mLeftSide = o;
    if (o) o->AddParent(this);
}
void Box::SetRightSide(Side* o) {
    mRightSide = o;
    if (o) o->AddParent(this);
}
void Box::SetBottomSide(Side* o) {
    mBottomSide = o;
    if (o) o->AddParent(this);
}

bool Box::isFilled() const { return mTopSide && mLeftSide && mRightSide && mBottomSide && sidesClicked() == 4; }

int Box::sidesClicked() const {
    const GameController* gc = GameController::Of(*this);
    if (!gc) return 0;
    const Board& board = gc->board();
    // A box of a board being replaced is no longer on the controller's board.
    if (row < 0 || row >= board.rows || col < 0 || col >= board.cols) return 0;
    return board.drawnAround(board.box(row, col));
}

// Call it once per closed box: it keeps no record, so a repeat would paint and count the box
// again.
bool Box::CheckFilled() {
    if (!isFilled()) return false;
    // Not null here, because without a controller sidesClicked() gives 0 and isFilled() fails.
    GameController* gc = GameController::Of(*this);
    gc->PaintBox(*this, gc->currentPlayer);
    world().Log("box", {{"row", row}, {"col", col}, {"player", gc->currentPlayer}});
    gc->IncreaseFilledBoxesCount();
    return true;
}

std::vector<Side*> Box::GetNotClickedSides() const {
    std::vector<Side*> out;
    out.reserve(4);
    for (Side* s : {mTopSide, mLeftSide, mRightSide, mBottomSide})
        if (s && !s->clicked()) out.push_back(s);
    return out;
}

}  // namespace quenlit
