// The computer opponent's choice as a function of a board and a start corner: no
// randomness, no look-ahead. One scan over the boxes from the start corner sorts what it
// finds into four kinds of candidate side; the best kind found wins, and the first undrawn
// side counted from the top-left corner covers the rest. Side and box numbers are the
// board's (core/Board.h); -1 means no side.
#pragma once

#include <array>

#include "core/Board.h"

namespace quenlit {

// Where the scan starts; any other value scans like BottomRight.
enum class StartSide { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

// The undrawn sides of one box, in the order top, left, right, bottom.
struct OpenSides {
    std::array<int, 4> ids{};
    int count = 0;
    const int* begin() const { return ids.data(); }
    const int* end() const { return ids.data() + count; }
};
OpenSides OpenSidesOf(const Board& board, int box);

// The four tests over the open sides of box b, each giving the first side that passes.
// Closes b and gives the box beyond its third side, for the computer to take next.
int FindFillTwoBoxes(const Board& board, int b, const OpenSides& open);
// Closes a box.
int FindFillBox(const Board& board, int b, const OpenSides& open);
// Leaves every box it borders with at most three drawn sides.
int FindFillOneSide(const Board& board, int b, const OpenSides& open);
// Leaves every box it borders with at most two drawn sides.
int FindFillTwoSides(const Board& board, int b, const OpenSides& open);

// The best candidate of the scan, or -1 when none of the four kinds exists.
int ChooseComputerSide(const Board& board, StartSide corner);
// The first undrawn side of the first open box, row by row from the top-left corner.
int FirstUndrawnSide(const Board& board);
// The computer's move: the scan's choice, else the top-left fallback; -1 on a full board.
int ComputerMove(const Board& board, StartSide corner);

}  // namespace quenlit
