// The "Expert" computer opponent: Hard's play, replaced by an exact search (negamax with
// alpha-beta and a transposition table) once few enough sides remain, and from the first
// move on boards of up to 3x3. The search has a budget of positions, not of time, so the
// same board always gives the same side; a search over budget is dropped for Hard's
// choice, and what it proved stays in the table for the next move. One object serves one
// game at a time from one thread; a stop check, polled while searching, can end a search
// early (its move is then Hard's).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/Board.h"

namespace quenlit {

class ExpertOpponent {
public:
    ExpertOpponent();
    ~ExpertOpponent();
    ExpertOpponent(const ExpertOpponent&) = delete;
    ExpertOpponent& operator=(const ExpertOpponent&) = delete;

    // The side to draw; -1 on a finished board.
    int Move(const Board& board);

    // The net score (the mover's boxes minus the other's) of the boxes still open, with
    // best play by both, or false when the budget ran out first. 0 budget: no limit.
    bool Solve(const Board& board, std::int64_t budget, int& value, int* bestSide = nullptr);

    // Polled every few thousand positions; true ends the search as if over budget.
    void SetStopCheck(std::function<bool()> stop) { mStop = std::move(stop); }
    // Forgets what earlier searches proved (a new game, or a smaller memory).
    void Clear();

    // Positions the last search visited.
    std::int64_t nodes() const { return mNodes; }

    // Undrawn sides at which a board of this many boxes is searched exactly.
    static int ExactFrom(int boxCount);

private:
    struct Search;
    std::unique_ptr<Search> mSearch;
    std::int64_t mNodes = 0;
    std::function<bool()> mStop;
};

}  // namespace quenlit
