/*
 * Replays a game log on a board of its own and lists each event that departs from the rules. Check
 * tracks the drawn sides, the turn, the boxes closed but not yet claimed, and the counts, and
 * measures each event against them. For the computer's sides it asks ComputerChoice what the board
 * before the move calls for. Both rest on Geometry's side numbering, which must match the ids in
 * the log.
 */
#include "support/Referee.h"

#include <array>
#include <map>

namespace quenlit::test {

namespace {

// Ids run row by row, W to a row: n horizontal sides, then n + 1 vertical ones, with a last row of
// n horizontals. For n = 2 that is 0-1, 2-4, 5-6, 7-9 and 10-11, so S is 12.
struct Geometry {
    int n;
    int W() const { return 2 * n + 1; }
    int S() const { return 2 * n * n + 2 * n; }
    // Sides of box (r, c): top, left, right, bottom.
    std::array<int, 4> Sides(int r, int c) const { return {r * W() + c, r * W() + n + c, r * W() + n + c + 1, (r + 1) * W() + c}; }
    // Boxes a side borders, as r * n + c; -1 where there is none.
    std::array<int, 2> Boxes(int id) const {
        int r = id / W(), k = id % W();
        // A horizontal side lies between the boxes above and below. For n = 2, side 10 has r = 2
        // and k = 0, giving box 2 above and none below.
        if (k < n) return {r > 0 ? (r - 1) * n + k : -1, r < n ? r * n + k : -1};
        // A vertical side lies between left and right: for n = 2, side 3 has m = 1 and borders
        // boxes 0 and 1.
        int m = k - n;
        return {m > 0 ? r * n + m - 1 : -1, m < n ? r * n + m : -1};
    }
    // Quarter of the board of a side: the corner the computer starts from afterwards.
    int CornerAfter(int id) const {
        int r = id / W(), k = id % W();
        int row = r, col = k < n ? k : (k - n > 0 ? k - n - 1 : 0);
        bool top = row < n / 2, left = col < n / 2;
        // Gives the opposite corner, so a top-left side yields 3. With odd n the middle row counts
        // as bottom and the middle column as right, because n / 2 rounds down.
        return top ? (left ? 3 : 2) : (left ? 1 : 0);
    }
};

int Count(const Geometry& g, const std::vector<bool>& drawn, int box) {
    int k = 0;
    for (int s : g.Sides(box / g.n, box % g.n)) k += drawn[static_cast<std::size_t>(s)] ? 1 : 0;
    return k;
}

std::string Text(const engine::LogEvent& e, const char* key) {
    const engine::LogValue* v = e.Find(key);
    return v ? engine::ValueText(*v) : "";
}
int Num(const engine::LogEvent& e, const char* key) {
    std::string t = Text(e, key);
    // A missing value becomes -999, which matches no side or player. Other text must start with a
    // number, or std::stoi throws.
    return t.empty() || t == "true" || t == "false" ? (t == "true" ? 1 : t == "false" ? 0 : -999) : std::stoi(t);
}

}  // namespace

int Referee::ComputerChoice(int n, const std::vector<bool>& drawn, int corner) {
    Geometry g{n};
    // Each holds the first side of its kind met in the scan, or -1. Boxes with two sides drawn
    // supply none.
    int chain = -1, completion = -1, fresh = -1, safe = -1;
    bool rowsUp = corner >= 2 || corner < 0;
    bool colsLeft = corner == 1 || corner >= 3 || corner < 0;
    for (int ri = 0; ri < n; ++ri) {
        int r = rowsUp ? n - 1 - ri : ri;
        for (int ci = 0; ci < n; ++ci) {
            int c = colsLeft ? n - 1 - ci : ci;
            int self = r * n + c;
            std::vector<int> open;
            for (int s : g.Sides(r, c))
                if (!drawn[static_cast<std::size_t>(s)]) open.push_back(s);
            if (open.empty()) continue;
            int k = 4 - static_cast<int>(open.size());
            // The most sides drawn on a box that side s borders, before s itself is drawn.
            auto worst = [&](int s) {
                int w = 0;
                for (int b : g.Boxes(s))
                    if (b >= 0) w = std::max(w, Count(g, drawn, b));
                return w;
            };
            if (k == 3) {
                int s = open[0];
                // The last open side of this box also borders one with two drawn, so drawing it
                // closes this box and leaves the other one side short. That ranks above a plain
                // completion.
                for (int b : g.Boxes(s))
                    if (b >= 0 && b != self && Count(g, drawn, b) == 2 && chain < 0) chain = s;
                if (completion < 0) completion = s;
            } else if (k == 0 && fresh < 0) {
                for (int s : open)
                    if (worst(s) <= 2) {
                        fresh = s;
                        break;
                    }
            } else if (k == 1 && safe < 0) {
                for (int s : open)
                    if (worst(s) <= 1) {
                        safe = s;
                        break;
                    }
            }
        }
    }
    for (int s : {chain, completion, fresh, safe})
        if (s >= 0) return s;
    // Reached, for example, when each unfinished box has two sides drawn. This pass ignores the
    // corner and starts at box 0.
    for (int b = 0; b < n * n; ++b)
        for (int s : g.Sides(b / n, b % n))
            if (!drawn[static_cast<std::size_t>(s)]) return s;
    return -1;
}

std::vector<std::string> Referee::Check(const std::vector<engine::LogEvent>& events) {
    std::vector<std::string> problems;
    auto problem = [&](const engine::LogEvent& e, const std::string& what) {
        problems.push_back("t=" + engine::ValueText(engine::LogValue{e.t}) + " " + e.ev + ": " + what);
    };
    int corner = 0;  // the computer's corner survives from game to game
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].ev != "game") continue;
        const engine::LogEvent& start = events[i];
        Geometry g{Num(start, "size")};
        bool ai = Text(start, "ai") == "true";
        bool aiStarts = Text(start, "aistarts") == "true";
        std::vector<bool> drawn(static_cast<std::size_t>(g.S()), false);
        std::array<int, 2> counts{0, 0};
        int player = 0;  // the computer, when it starts, takes the turn right after
        bool anySide = false;
        bool firstPersonMove = true;
        bool ended = false;
        // Boxes the last side closed, up to two, that still await their "box" event.
        std::vector<int> pendingBoxes;
        ++mGames;
        std::size_t j = i + 1;
        for (; j < events.size() && events[j].ev != "game"; ++j) {
            const engine::LogEvent& e = events[j];
            if (e.ev == "side") {
                anySide = true;
                int id = Num(e, "id");
                if (!pendingBoxes.empty()) problem(e, "box events missing before this side");
                if (ended) problem(e, "side after the game ended");
                if (id < 0 || id >= g.S() || drawn[static_cast<std::size_t>(id)]) {
                    problem(e, "side " + std::to_string(id) + " is not an undrawn side");
                    // Leaves the board and the turn as they were, so one bad side does not spoil
                    // the rest of the replay.
                    continue;
                }
                if (Num(e, "player") != player) problem(e, "drawn by player " + Text(e, "player") + " on player " + std::to_string(player) + "'s turn");
                if (ai && player == 1) {
                    ++mComputerMoves;
                    // Must run before the side is marked as drawn, since the choice was made on
                    // the board without it.
                    int want = ComputerChoice(g.n, drawn, corner);
                    if (want != id) problem(e, "computer drew " + std::to_string(id) + ", the rules give " + std::to_string(want));
                } else if (firstPersonMove) {
                    // Only a game's first side by a person moves the corner, so a computer that
                    // starts still uses the previous game's.
                    corner = g.CornerAfter(id);
                    firstPersonMove = false;
                }
                drawn[static_cast<std::size_t>(id)] = true;
                for (int b : g.Boxes(id))
                    if (b >= 0 && Count(g, drawn, b) == 4) pendingBoxes.push_back(b);
                // Closing a box keeps the turn. For n = 2, with 0, 2 and 3 drawn, side 5 closes
                // box 0 and the same player goes on.
                if (pendingBoxes.empty()) player = 1 - player;
            } else if (e.ev == "box") {
                int b = Num(e, "row") * g.n + Num(e, "col");
                auto it = std::find(pendingBoxes.begin(), pendingBoxes.end(), b);
                if (it == pendingBoxes.end()) {
                    problem(e, "box " + std::to_string(b) + " claimed but not closed by the last side");
                    continue;
                }
                pendingBoxes.erase(it);
                if (Num(e, "player") != player) problem(e, "box credited to the wrong player");
                // Credited to the player the replay has on turn, not the one the event names, so
                // the counts stay independent of the log.
                ++counts[static_cast<std::size_t>(player)];
            } else if (e.ev == "score") {
                if (Num(e, "p0") != counts[0] || Num(e, "p1") != counts[1])
                    problem(e, "score " + Text(e, "p0") + " | " + Text(e, "p1") + ", boxes held " + std::to_string(counts[0]) + " | " + std::to_string(counts[1]));
            } else if (e.ev == "turn") {
                // The computer's start appears as a turn event for player 1 before any side, the
                // one case where the turn passes without a move.
                if (!anySide && ai && aiStarts && player == 0 && Num(e, "player") == 1) player = 1;
                if (Num(e, "player") != player) problem(e, "turn shows player " + Text(e, "player") + ", should be " + std::to_string(player));
            } else if (e.ev == "result") {
                if (counts[0] + counts[1] != g.n * g.n) problem(e, "result before every box was claimed");
                // Two people on one device are named; against the computer it is "you".
                bool shared = !ai && Text(start, "type") == "Singleplayer";
                // "You" is player 0: on a 2 x 2 board, 3 boxes to 1 gives "You Won!", or "Player 1
                // won!" when shared.
                std::string want = counts[0] == counts[1] ? "Draw!"
                                   : shared           ? (counts[0] > counts[1] ? "Player 1 won!" : "Player 2 won!")
                                                      : (counts[0] > counts[1] ? "You Won!" : "You Lost");
                if (Text(e, "text") != want) problem(e, "result '" + Text(e, "text") + "', the counts give '" + want + "'");
                ended = true;
            }
        }
        // A game cut short by the next game is fine; one that ran to its end must show it.
        if (ai && aiStarts && !anySide && player != 1 && j > i + 1) problems.push_back("the computer was to start but never took the turn");
        bool allDrawn = std::find(drawn.begin(), drawn.end(), false) == drawn.end();
        if (allDrawn && !ended) problems.push_back("a game of size " + std::to_string(g.n) + " ended without a result");
        // j stands on the next "game" event or the end, and the loop's ++i brings i back to it.
        i = j - 1;
    }
    return problems;
}

}  // namespace quenlit::test
