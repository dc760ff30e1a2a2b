// The "Hard" computer opponent: a function of the board that knows chains and loops. It
// takes what is on offer unless declining the last two boxes of a chain (four of a
// loop) keeps control and wins more; it never hands over a box while a safe side
// remains; with few safe sides left it counts which safe side leaves the other player
// to open the first chain; and when it must give boxes away it gives the cheapest.
// Deterministic: the same board gives the same side. -1 on a finished board.
#pragma once

#include "core/Board.h"

namespace quenlit {

// countedSafeSides: up to how many safe sides the count of who runs out first is done.
int HardMove(const Board& board, int countedSafeSides = 10);

}  // namespace quenlit
