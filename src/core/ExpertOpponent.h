// The "Expert" computer opponent: Hard's play, replaced by an exact search (negamax with
// alpha-beta and a transposition table) once few enough sides remain, and from the first
// move on boards of up to 3x3. The search has a budget of positions, not of time, so the
// same board always gives the same side; a search over budget is dropped for Hard's
// choice, and what it proved stays in the table for the next move. One object serves one
// game at a time from one thread; a poll, told how many positions the search has visited
// every few thousand, can end a search early (its move is then Hard's).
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

    // Called every POLL_POSITIONS positions with the positions visited so far in this
    // move's search; true ends the search as if over budget.
    static constexpr int POLL_POSITIONS = 4096;
    // The positions a search may add each frame when the game paces it (a few
    // milliseconds of one core here; see quenlit-opponents).
    static constexpr std::int64_t POSITIONS_PER_FRAME = 16 * POLL_POSITIONS;
    void SetPoll(std::function<bool(std::int64_t visited)> poll) { mPoll = std::move(poll); }
    // Forgets what earlier searches proved (a new game, or a smaller memory).
    void Clear();

    // Positions the last move's search visited (0 when it had none).
    std::int64_t nodes() const { return mNodes; }

    // Undrawn sides at which a board of this many boxes is searched exactly.
    static int ExactFrom(int boxCount);

private:
    struct Search;
    std::unique_ptr<Search> mSearch;
    std::int64_t mNodes = 0;
    std::function<bool(std::int64_t)> mPoll;
};

}  // namespace quenlit
