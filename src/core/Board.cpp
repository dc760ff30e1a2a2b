/*
 * Converts between side ids and the boxes beside them, and plays a move by recording the side's
 * owner, raising each neighbouring box's count and crediting those that reach four.
 */
#include "core/Board.h"

#include <algorithm>

namespace quenlit {

Board::Board(int rowCount, int colCount) : rows(std::clamp(rowCount, 1, kMaxSize)), cols(std::clamp(colCount, 1, kMaxSize)) {
    sideOwner.fill(kNobody);
    boxOwner.fill(kNobody);
    drawnCount.fill(0);
}

Board::SideBoxes Board::BoxesOf(int side) const {
    const int line = 2 * cols + 1;
    const int r = side / line, k = side % line;
    if (k < cols) {
        if (r == 0) return {box(0, k), kNoBox};
        return {box(r - 1, k), r < rows ? box(r, k) : kNoBox};
    }
    // On a 5 by 5 board a line holds 11 ids, so side 18 gives r 1, k 7, m 2 and lies between boxes
    // 7 and 6.
    const int m = k - cols;
    if (m == 0) return {box(r, 0), kNoBox};
    if (m == cols) return {box(r, cols - 1), kNoBox};
    return {box(r, m), box(r, m - 1)};
}

Board::BoxSides Board::SidesOf(int b) const {
    const int line = 2 * cols + 1;
    const int r = b / cols, c = b % cols;
    return {r * line + c, r * line + cols + c, r * line + cols + c + 1, (r + 1) * line + c};
}

Board::Outcome Board::ApplySide(int side) {
    Outcome out;
    // The range test must come first, since drawn() indexes the array unchecked.
    if (side < 0 || side >= sideCount() || drawn(side)) return out;
    out.applied = true;
    sideOwner[static_cast<std::size_t>(side)] = static_cast<std::int8_t>(turn);
    for (int b : BoxesOf(side)) {
        if (b == kNoBox) continue;
        auto i = static_cast<std::size_t>(b);
        if (++drawnCount[i] < 4) continue;
        boxOwner[i] = static_cast<std::int8_t>(turn);
        ++score[static_cast<std::size_t>(turn)];
        out.closed[static_cast<std::size_t>(out.closedCount++)] = b;
    }
    out.turnPassed = out.closedCount == 0;
    // Passing the turn waits until after the loop, which credits boxes to the player who drew.
    if (out.turnPassed) turn = 1 - turn;
    finished = score[0] + score[1] == boxCount();
    out.gameOver = finished;
    return out;
}

}  // namespace quenlit
