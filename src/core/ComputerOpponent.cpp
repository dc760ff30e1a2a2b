#include "core/ComputerOpponent.h"

namespace quenlit {

namespace {

// The box on the other side of s from b, or kNoBox on the board's edge.
int OtherBox(const Board& board, int s, int b) {
    for (int p : board.BoxesOf(s))
        if (p != Board::kNoBox && p != b) return p;
    return Board::kNoBox;
}

// Every box s borders has at most `limit` drawn sides before s is drawn.
bool BoxesAtMost(const Board& board, int s, int limit) {
    for (int p : board.BoxesOf(s))
        if (p != Board::kNoBox && board.drawnAround(p) > limit) return false;
    return true;
}

}  // namespace

OpenSides OpenSidesOf(const Board& board, int box) {
    OpenSides out;
    for (int s : board.SidesOf(box))
        if (!board.drawn(s)) out.ids[static_cast<std::size_t>(out.count++)] = s;
    return out;
}

int FindFillTwoBoxes(const Board& board, int b, const OpenSides& open) {
    for (int s : open) {
        int other = OtherBox(board, s, b);
        if (other != Board::kNoBox && board.drawnAround(other) == 2) return s;
    }
    return -1;
}

int FindFillBox(const Board& board, int /*b*/, const OpenSides& open) {
    for (int s : open)
        for (int p : board.BoxesOf(s))
            if (p != Board::kNoBox && board.drawnAround(p) == 3) return s;
    return -1;
}

int FindFillOneSide(const Board& board, int /*b*/, const OpenSides& open) {
    for (int s : open)
        if (BoxesAtMost(board, s, 2)) return s;
    return -1;
}

int FindFillTwoSides(const Board& board, int /*b*/, const OpenSides& open) {
    for (int s : open)
        if (BoxesAtMost(board, s, 1)) return s;
    return -1;
}

int ChooseComputerSide(const Board& board, StartSide corner) {
    const int R = board.rows, C = board.cols;
    const bool rowsUp = corner != StartSide::TopLeft && corner != StartSide::TopRight;
    const bool colsLeft = corner != StartSide::TopLeft && corner != StartSide::BottomLeft;
    // Each slot keeps what the first box in visiting order gave it. A box is read only
    // when its kind of slot is still empty, and the first chain ends the scan: it is
    // chosen whatever comes after it.
    int chain = -1, completion = -1, fresh = -1, safe = -1;
    for (int ri = 0; ri < R; ++ri) {
        const int i = rowsUp ? R - 1 - ri : ri;
        for (int ci = 0; ci < C; ++ci) {
            const int b = board.box(i, colsLeft ? C - 1 - ci : ci);
            switch (board.drawnAround(b)) {
                case 3: {
                    const OpenSides open = OpenSidesOf(board, b);
                    chain = FindFillTwoBoxes(board, b, open);
                    if (chain >= 0) return chain;
                    if (completion < 0) completion = FindFillBox(board, b, open);
                    break;
                }
                case 0:
                    if (fresh < 0) fresh = FindFillOneSide(board, b, OpenSidesOf(board, b));
                    break;
                case 1:
                    if (safe < 0) safe = FindFillTwoSides(board, b, OpenSidesOf(board, b));
                    break;
                default:
                    break;
            }
        }
    }
    for (int s : {chain, completion, fresh})
        if (s >= 0) return s;
    return safe;
}

int FirstUndrawnSide(const Board& board) {
    for (int b = 0; b < board.boxCount(); ++b) {
        const OpenSides open = OpenSidesOf(board, b);
        if (open.count > 0) return open.ids[0];
    }
    return -1;
}

int ComputerMove(const Board& board, StartSide corner) {
    int s = ChooseComputerSide(board, corner);
    return s >= 0 ? s : FirstUndrawnSide(board);
}

}  // namespace quenlit
