// An independent reading of the rules, written apart from the game's own code: it
// replays a harness event log and checks every side, box, turn, score and result, and
// predicts each computer move from the scan rules. Tests compare the game against it.
#pragma once

#include <string>
#include <vector>

#include "engine/EventLog.h"

namespace quenlit::test {

class Referee {
public:
    // Checks every game in the log; returns the problems found (empty when all is well).
    std::vector<std::string> Check(const std::vector<engine::LogEvent>& events);
    int gamesChecked() const { return mGames; }
    int computerMovesChecked() const { return mComputerMoves; }

    // The computer's choice on a board of n x n with these sides drawn, scanning from
    // corner (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
    static int ComputerChoice(int n, const std::vector<bool>& drawn, int corner);

private:
    int mGames = 0;
    int mComputerMoves = 0;
};

}  // namespace quenlit::test
