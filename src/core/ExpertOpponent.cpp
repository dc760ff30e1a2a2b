#include "core/ExpertOpponent.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/HardOpponent.h"

namespace quenlit {

namespace {

// Positions one search may visit on a board bigger than 3x3: a few milliseconds here.
constexpr std::int64_t kBudget = 60000;
constexpr std::size_t kTableBits = 20;
// Expert looks further ahead than Hard at who will have to open the first chain.
constexpr int kCountedSafeSides = 14;

// Fixed keys per side, so the same position hashes alike in every game and run.
std::array<std::uint64_t, Board::kMaxSides> MakeKeys() {
    std::array<std::uint64_t, Board::kMaxSides> keys{};
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (auto& k : keys) {
        x += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        k = z ^ (z >> 31);
    }
    return keys;
}
const std::array<std::uint64_t, Board::kMaxSides> kKeys = MakeKeys();

enum Bound : std::uint8_t { kEmpty = 0, kExact, kLower, kUpper };

struct Entry {
    std::uint64_t key = 0;
    std::int16_t value = 0;
    Bound bound = kEmpty;
};

}  // namespace

// The position as the search changes it in place: drawn sides, sides drawn around each
// box, and the hash of the drawn set (what is left to win depends on nothing else). A
// square board looks the same turned or mirrored, so the drawn set is hashed in all eight
// of those views and the smallest is its key: a position and its reflections share one
// table entry.
struct ExpertOpponent::Search {
    std::vector<Entry> table;  // allocated by the first search
    int rows = 0, cols = 0;
    std::vector<Board::SideBoxes> sideBoxes;
    std::vector<int> undrawn;  // the sides undrawn at the root, in id order
    std::vector<char> drawn;
    std::array<std::uint8_t, Board::kMaxBoxes> around{};
    int views = 1;  // 8 on a square board
    std::array<std::vector<int>, 8> viewOf;  // side id -> the same side in each view
    std::array<std::uint64_t, 8> hash{};
    int open = 0;
    std::int64_t nodes = 0, budget = 0;
    bool aborted = false;
    const std::function<bool(std::int64_t)>* poll = nullptr;

    void Load(const Board& board) {
        if (table.empty() || board.rows != rows || board.cols != cols) {
            table.assign(std::size_t{1} << kTableBits, Entry{});
            rows = board.rows;
            cols = board.cols;
            sideBoxes.resize(static_cast<std::size_t>(board.sideCount()));
            for (int s = 0; s < board.sideCount(); ++s) sideBoxes[static_cast<std::size_t>(s)] = board.BoxesOf(s);
            MakeViews();
        }
        undrawn.clear();
        drawn.assign(static_cast<std::size_t>(board.sideCount()), 0);
        hash.fill(0);
        for (int s = 0; s < board.sideCount(); ++s) {
            if (board.drawn(s)) {
                drawn[static_cast<std::size_t>(s)] = 1;
                Toggle(s);
            } else {
                undrawn.push_back(s);
            }
        }
        open = 0;
        for (int b = 0; b < board.boxCount(); ++b) {
            around[static_cast<std::size_t>(b)] = board.drawnCount[static_cast<std::size_t>(b)];
            if (board.owner(b) == Board::kNobody) ++open;
        }
    }

    // Each side in the eight views of a square board: its midpoint, in half steps from
    // the top-left dot, turned and mirrored, read back as a side id.
    void MakeViews() {
        const int n = cols, line = 2 * n + 1, count = 2 * rows * cols + rows + cols;
        views = rows == cols ? 8 : 1;
        for (int v = 0; v < views; ++v) {
            std::vector<int>& map = viewOf[static_cast<std::size_t>(v)];
            map.assign(static_cast<std::size_t>(count), 0);
            for (int s = 0; s < count; ++s) {
                const int r = s / line, k = s % line;
                int x = k < n ? 2 * k + 1 : 2 * (k - n), y = k < n ? 2 * r : 2 * r + 1;
                const int far = 2 * n;
                if (v & 1) x = far - x;
                if (v & 2) y = far - y;
                if (v & 4) std::swap(x, y);
                map[static_cast<std::size_t>(s)] = y % 2 == 0 ? (y / 2) * line + (x - 1) / 2 : ((y - 1) / 2) * line + n + x / 2;
            }
        }
    }
    void Toggle(int s) {
        for (int v = 0; v < views; ++v) hash[static_cast<std::size_t>(v)] ^= kKeys[static_cast<std::size_t>(viewOf[static_cast<std::size_t>(v)][static_cast<std::size_t>(s)])];
    }
    std::uint64_t Key() const { return *std::min_element(hash.begin(), hash.begin() + views); }

    // Draws s; returns how many boxes it closed.
    int Draw(int s) {
        drawn[static_cast<std::size_t>(s)] = 1;
        Toggle(s);
        int closed = 0;
        for (int b : sideBoxes[static_cast<std::size_t>(s)])
            if (b != Board::kNoBox && ++around[static_cast<std::size_t>(b)] == 4) ++closed;
        open -= closed;
        return closed;
    }
    void Undraw(int s, int closed) {
        drawn[static_cast<std::size_t>(s)] = 0;
        Toggle(s);
        for (int b : sideBoxes[static_cast<std::size_t>(s)])
            if (b != Board::kNoBox) --around[static_cast<std::size_t>(b)];
        open += closed;
    }

    // 0 gives nobody anything, 1 takes a box, 2 hands one over. A take that touches no
    // other box (on the edge, or closing two at once) costs no tempo and is always right.
    int Kind(int s, bool& free) const {
        int most = 0;
        bool all = true;
        for (int b : sideBoxes[static_cast<std::size_t>(s)]) {
            if (b == Board::kNoBox) continue;
            const int a = around[static_cast<std::size_t>(b)];
            most = std::max(most, a);
            if (a != 3) all = false;
        }
        free = most == 3 && all;
        return most == 3 ? 1 : most == 2 ? 2 : 0;
    }

    // Sides to try, best first; a free take alone when there is one.
    int Moves(int* out) const {
        int n = 0, safe = 0;
        std::array<int, Board::kMaxSides> rest;
        int restCount = 0;
        for (int s : undrawn) {
            if (drawn[static_cast<std::size_t>(s)]) continue;
            bool free = false;
            const int kind = Kind(s, free);
            if (free) {
                out[0] = s;
                return 1;
            }
            if (kind == 1) {
                out[n++] = s;
            } else if (kind == 0) {
                rest[static_cast<std::size_t>(restCount++)] = s;
                ++safe;
            }
        }
        for (int i = 0; i < safe; ++i) out[n++] = rest[static_cast<std::size_t>(i)];
        for (int s : undrawn) {
            if (drawn[static_cast<std::size_t>(s)]) continue;
            bool free = false;
            if (Kind(s, free) == 2) out[n++] = s;
        }
        return n;
    }

    int Negamax(int alpha, int beta) {
        if (open == 0) return 0;
        if (++nodes > budget && budget > 0) aborted = true;
        if (poll && *poll && nodes % POLL_POSITIONS == 0 && (*poll)(nodes)) aborted = true;
        if (aborted) return 0;
        const std::uint64_t key = Key();
        Entry& e = table[key & ((std::size_t{1} << kTableBits) - 1)];
        if (e.bound != kEmpty && e.key == key) {
            if (e.bound == kExact) return e.value;
            if (e.bound == kLower) alpha = std::max(alpha, static_cast<int>(e.value));
            if (e.bound == kUpper) beta = std::min(beta, static_cast<int>(e.value));
            if (alpha >= beta) return e.value;
        }
        const int alpha0 = alpha;
        std::array<int, Board::kMaxSides> moves;
        const int count = Moves(moves.data());
        int best = -open - 1;
        for (int i = 0; i < count; ++i) {
            const int s = moves[static_cast<std::size_t>(i)];
            const int closed = Draw(s);
            const int v = closed > 0 ? closed + Negamax(alpha - closed, beta - closed) : -Negamax(-beta, -alpha);
            Undraw(s, closed);
            if (aborted) return 0;
            best = std::max(best, v);
            alpha = std::max(alpha, v);
            if (alpha >= beta) break;
        }
        Entry& slot = table[key & ((std::size_t{1} << kTableBits) - 1)];
        slot.key = key;
        slot.value = static_cast<std::int16_t>(best);
        slot.bound = best <= alpha0 ? kUpper : best >= beta ? kLower : kExact;
        return best;
    }
};

ExpertOpponent::ExpertOpponent() : mSearch(std::make_unique<Search>()) {}
ExpertOpponent::~ExpertOpponent() = default;

void ExpertOpponent::Clear() {
    mSearch = std::make_unique<Search>();
}

int ExpertOpponent::ExactFrom(int boxCount) {
    if (boxCount <= 9) return Board::kMaxSides;
    return boxCount <= 25 ? 30 : boxCount <= 49 ? 28 : 24;
}

bool ExpertOpponent::Solve(const Board& board, std::int64_t budget, int& value, int* bestSide) {
    Search& s = *mSearch;
    s.Load(board);
    s.nodes = 0;
    s.budget = budget;
    s.aborted = false;
    s.poll = &mPoll;
    std::array<int, Board::kMaxSides> moves;
    const int count = s.Moves(moves.data());
    int best = -s.open - 1, bestMove = -1;
    for (int i = 0; i < count && s.open > 0; ++i) {
        const int side = moves[static_cast<std::size_t>(i)];
        const int closed = s.Draw(side);
        // Only a strictly better side matters, so each later one is asked just that.
        const int alpha = std::max(best, -s.open - closed - 1);
        const int beta = s.open + closed + 1;
        const int v = closed > 0 ? closed + s.Negamax(alpha - closed, beta - closed) : -s.Negamax(-beta, -alpha);
        s.Undraw(side, closed);
        if (s.aborted) break;
        if (bestMove < 0 || v > best) best = v, bestMove = side;
    }
    mNodes = s.nodes;
    if (s.aborted) return false;
    value = s.open > 0 ? best : 0;
    if (bestSide) *bestSide = bestMove;
    return true;
}

int ExpertOpponent::Move(const Board& board) {
    mNodes = 0;
    if (board.finished) return -1;
    int undrawn = 0;
    for (int s = 0; s < board.sideCount(); ++s)
        if (!board.drawn(s)) ++undrawn;
    if (undrawn <= ExactFrom(board.boxCount())) {
        int value = 0, side = -1;
        if (Solve(board, board.boxCount() <= 9 ? 0 : kBudget, value, &side) && side >= 0) return side;
    }
    return HardMove(board, kCountedSafeSides);
}

}  // namespace quenlit
