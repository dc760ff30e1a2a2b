// Computer against computer through the Board, seeded: each pairing plays its games with
// both sides starting in turn, after a short random opening of safe sides drawn from the
// seed (the levels themselves are deterministic, so the opening is what varies). Prints a
// table of results and what one move of each level costs (median, 99th percentile and
// worst, in milliseconds, measured in this run on this machine). On 3x3 a random opening
// can leave a lost position, so that row also counts the games A lost from an opening it
// could have won with best play.
//
//   quenlit-opponents [--games N] [--big-games N] [--seed S]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Board.h"
#include "core/ChainAnalysis.h"
#include "core/ComputerOpponent.h"
#include "core/ExpertOpponent.h"
#include "core/HardOpponent.h"

namespace {

using quenlit::Board;

// One computer player; Classic keeps the corner the game gives it from the other
// player's first side, as on the device.
class Player {
public:
    virtual ~Player() = default;
    virtual const char* name() const = 0;
    virtual void NewGame() {}
    virtual void Saw(const Board&, int) {}
    virtual int Move(const Board& b) = 0;
};

class Classic : public Player {
public:
    const char* name() const override { return "Classic"; }
    void NewGame() override { mCornerSet = false; }
    void Saw(const Board& b, int side) override {
        if (mCornerSet) return;
        mCornerSet = true;
        const int line = 2 * b.cols + 1, r = side / line, k = side % line;
        const int col = k < b.cols ? k : std::max(0, k - b.cols - 1);
        const int half = b.rows / 2;
        const bool top = r < half, left = col < half;
        using S = quenlit::StartSide;
        mCorner = top ? (left ? S::BottomRight : S::BottomLeft) : (left ? S::TopRight : S::TopLeft);
    }
    int Move(const Board& b) override { return quenlit::ComputerMove(b, mCorner); }

private:
    bool mCornerSet = false;
    quenlit::StartSide mCorner = quenlit::StartSide::TopLeft;
};

class Hard : public Player {
public:
    const char* name() const override { return "Hard"; }
    int Move(const Board& b) override { return quenlit::HardMove(b); }
};

// How the game paces one Expert move (GameController::ExecAI): the side lands on the first
// frame, from the end of the 0.25 s wait on, whose allowance of positions covers the whole
// search, and that frame's wait for the job is what it stalls. The worker's progress is
// timed here at every poll, running alone at full speed as it does beside the frame loop.
struct Pacing {
    std::vector<double> stallMs;      // per move: the longest a frame waits for the job
    std::vector<double> oldStallMs;   // per move: the same when the frame waited for the whole search
    std::vector<double> landsAfterS;  // per move: seconds from the turn to the side
};
std::map<int, Pacing> gPacing;

constexpr double kFrameMs = 1000.0 / 60;
constexpr int kWaitFrames = 15;

void Pace(int size, const std::vector<std::pair<std::int64_t, double>>& polls, std::int64_t total, double totalMs) {
    Pacing& p = gPacing[size];
    double stall = 0;
    int frame = kWaitFrames;
    for (;; ++frame) {
        const std::int64_t allowance = quenlit::ExpertOpponent::POSITIONS_PER_FRAME * frame;
        const double frameAt = frame * kFrameMs;
        if (total <= allowance) {
            stall = std::max(stall, totalMs - frameAt);
            break;
        }
        // The frame waits until the job reports more than its allowance.
        for (const auto& [visited, at] : polls)
            if (visited > allowance) {
                stall = std::max(stall, at - frameAt);
                break;
            }
    }
    p.stallMs.push_back(std::max(0.0, stall));
    p.oldStallMs.push_back(std::max(0.0, totalMs - kWaitFrames * kFrameMs));
    p.landsAfterS.push_back(std::max(frame * kFrameMs, totalMs) / 1000.0);
}

class Expert : public Player {
public:
    Expert() {
        mExpert.SetPoll([this](std::int64_t visited) {
            mPolls.emplace_back(visited, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart).count());
            return false;
        });
    }
    const char* name() const override { return "Expert"; }
    int Move(const Board& b) override {
        mPolls.clear();
        mStart = std::chrono::steady_clock::now();
        const int side = mExpert.Move(b);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart).count();
        Pace(b.rows, mPolls, mExpert.nodes(), ms);
        return side;
    }

private:
    quenlit::ExpertOpponent mExpert;
    std::vector<std::pair<std::int64_t, double>> mPolls;
    std::chrono::steady_clock::time_point mStart;
};

struct Tally {
    int games = 0, winsA = 0, winsB = 0, draws = 0;
    int lostWon = -1;  // boards up to 3x3: games A lost although the opening was a win for it
};

std::map<std::string, std::vector<double>> gMoveMs;  // "level size" -> per-move times

// Plays one game; returns player 0's score minus player 1's. players[0] moves first.
// openingValue gets player 0's net score with best play from the end of the opening, on
// boards small enough to solve.
int Play(int size, Player* players[2], std::mt19937_64& rng, int* openingValue) {
    Board b(size, size);
    for (Player* p : {players[0], players[1]}) p->NewGame();
    // The opening: a few safe sides at random, alternating as a game would.
    const int opening = std::max(2, b.boxCount() / 6);
    for (int i = 0; i < opening; ++i) {
        std::vector<int> safe;
        for (int s = 0; s < b.sideCount(); ++s)
            if (quenlit::IsSafeSide(b, s)) safe.push_back(s);
        if (safe.empty()) break;
        const int s = safe[static_cast<std::size_t>(rng() % safe.size())];
        players[1 - b.turn]->Saw(b, s);
        b.ApplySide(s);
    }
    if (openingValue && b.boxCount() <= 9) {
        quenlit::ExpertOpponent solver;
        int v = 0;
        solver.Solve(b, 0, v);
        *openingValue = b.turn == 0 ? v : -v;
    }
    while (!b.finished) {
        Player* p = players[b.turn];
        const auto t0 = std::chrono::steady_clock::now();
        const int s = p->Move(b);
        const auto t1 = std::chrono::steady_clock::now();
        gMoveMs[std::string(p->name()) + " " + std::to_string(size)].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        if (s < 0 || !b.ApplySide(s).applied) {
            std::fprintf(stderr, "%s chose side %d, which is not playable\n", p->name(), s);
            std::exit(1);
        }
        players[1 - b.turn]->Saw(b, s);
    }
    return b.score[0] - b.score[1];
}

Tally Match(int size, int games, Player& a, Player& bPlayer, std::uint64_t seed) {
    Tally t;
    std::mt19937_64 rng(seed);
    for (int g = 0; g < games; ++g) {
        // Even games: a starts; odd games: b starts.
        Player* players[2] = {&a, &bPlayer};
        if (g % 2) std::swap(players[0], players[1]);
        int opening = 0;
        const int diff = Play(size, players, rng, size <= 3 ? &opening : nullptr);
        const int forA = g % 2 ? -diff : diff;
        if (size <= 3) {
            if (t.lostWon < 0) t.lostWon = 0;
            if (forA < 0 && (g % 2 ? -opening : opening) > 0) ++t.lostWon;
        }
        ++t.games;
        if (forA > 0) ++t.winsA;
        else if (forA < 0) ++t.winsB;
        else ++t.draws;
    }
    return t;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    int games = 200, bigGames = 20;
    std::uint64_t seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--games")) games = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--big-games")) bigGames = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed")) seed = std::strtoull(argv[i + 1], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: %s [--games N] [--big-games N] [--seed S]\n", argv[0]);
            return 2;
        }
    }
    Classic classic;
    Hard hard;
    Expert expert;
    struct Pairing {
        Player* a;
        Player* b;
        int size;
        int games;
    };
    const Pairing pairings[] = {{&hard, &classic, 5, games},  {&hard, &classic, 7, games}, {&expert, &hard, 3, games},
                                {&expert, &hard, 5, games},   {&expert, &hard, 7, games},  {&expert, &hard, 15, bigGames}};
    std::printf("seed %llu\n\n| A | B | board | games | A wins | B wins | draws | A wins %% | A lost a won opening |\n|---|---|---|---|---|---|---|---|---|\n",
                static_cast<unsigned long long>(seed));
    for (const Pairing& p : pairings) {
        const Tally t = Match(p.size, p.games, *p.a, *p.b, seed + static_cast<std::uint64_t>(p.size));
        const std::string lostWon = t.lostWon < 0 ? "-" : std::to_string(t.lostWon);
        std::printf("| %s | %s | %dx%d | %d | %d | %d | %d | %.1f | %s |\n", p.a->name(), p.b->name(), p.size, p.size, t.games, t.winsA, t.winsB, t.draws,
                    100.0 * t.winsA / std::max(1, t.games), lostWon.c_str());
        std::fflush(stdout);
    }
    std::printf("\n| level | board | moves | median ms | p99 ms | worst ms |\n|---|---|---|---|---|---|\n");
    for (const auto& [key, ms] : gMoveMs)
        std::printf("| %s | %zu | %.3f | %.3f | %.3f |\n", key.c_str(), ms.size(), Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(ms, 1.0));
    std::printf("\nExpert paced as the game paces it (%lld positions a frame, the side from the end of the 0.25 s wait on):\n\n"
                "| board | moves | frame stall p99 ms | worst | stall if the frame waited for the whole search, p99 ms | worst | side lands after, p99 s | worst |\n"
                "|---|---|---|---|---|---|---|---|\n",
                static_cast<long long>(quenlit::ExpertOpponent::POSITIONS_PER_FRAME));
    for (const auto& [size, p] : gPacing)
        std::printf("| %dx%d | %zu | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n", size, size, p.stallMs.size(), Percentile(p.stallMs, 0.99), Percentile(p.stallMs, 1.0),
                    Percentile(p.oldStallMs, 0.99), Percentile(p.oldStallMs, 1.0), Percentile(p.landsAfterS, 0.99), Percentile(p.landsAfterS, 1.0));
    return 0;
}
