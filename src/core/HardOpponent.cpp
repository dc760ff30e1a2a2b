#include "core/HardOpponent.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/ChainAnalysis.h"

namespace quenlit {

namespace {

// Boxes on offer from one box with three drawn sides, followed through the boxes each take
// hands on. bothEnds: it ends at another box on offer (an opened loop, or a pair).
struct Run {
    int length = 0;
    bool bothEnds = false;
    int takeSide = -1;     // takes the first box
    int declineSide = -1;  // leaves the last two (four) boxes to the other player
};

Run FollowRun(const Board& board, int first, std::vector<char>& visited) {
    Run run;
    int box = first, in = -1;
    std::vector<int> sides;  // the undrawn sides along the run, in order
    for (int guard = 0; guard < board.boxCount(); ++guard) {
        visited[static_cast<std::size_t>(box)] = 1;
        ++run.length;
        int out = -1;
        for (int s : board.SidesOf(box))
            if (!board.drawn(s) && s != in) out = s;
        if (out < 0) break;
        sides.push_back(out);
        const int next = BoxAcross(board, out, box);
        if (next == Board::kNoBox || board.drawnAround(next) <= 1) break;
        if (board.drawnAround(next) == 3) {
            visited[static_cast<std::size_t>(next)] = 1;
            ++run.length;
            run.bothEnds = true;
            break;
        }
        box = next;
        in = out;
    }
    run.takeSide = sides.empty() ? LastSideOf(board, first) : sides.front();
    if (!run.bothEnds && run.length == 2 && sides.size() == 2) run.declineSide = sides[1];
    if (run.bothEnds && run.length == 4 && sides.size() == 3) run.declineSide = sides[1];
    return run;
}

int Value(const std::vector<Component>& cs, std::map<std::vector<Component>, int>& cache) {
    std::vector<Component> key = cs;
    std::sort(key.begin(), key.end());
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const int v = ControlledValue(key);
    cache.emplace(std::move(key), v);
    return v;
}

// A side that takes a box, or -1 when none is on offer.
int CaptureMove(const Board& board) {
    std::vector<char> visited(static_cast<std::size_t>(board.boxCount()), 0);
    std::vector<Run> runs;
    for (int b = 0; b < board.boxCount(); ++b)
        if (!visited[static_cast<std::size_t>(b)] && board.owner(b) == Board::kNobody && board.drawnAround(b) == 3) runs.push_back(FollowRun(board, b, visited));
    if (runs.empty()) return -1;
    const Run& shortest = *std::min_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.length < b.length; });
    if (runs.size() > 1 || shortest.declineSide < 0) return shortest.takeSide;
    Board after = board;
    TakeAll(after);
    // While safe sides remain, or nothing remains, keeping control is worth nothing yet.
    if (after.finished || AnySafeSide(after)) return shortest.takeSide;
    std::map<std::vector<Component>, int> cache;
    const int rest = Value(Components(after), cache);
    return rest > (shortest.bothEnds ? 4 : 2) ? shortest.declineSide : shortest.takeSide;
}

// Players draw only safe sides until none is left; the one then to move must open a
// chain. Net value for the player to move, counting the controlled value at the end.
class SafeCount {
public:
    explicit SafeCount(std::vector<int> sides) : mSides(std::move(sides)) {}

    int Search(const Board& board, unsigned mask) {
        if (auto it = mMemo.find(mask); it != mMemo.end()) return it->second;
        int best = 0;
        bool any = false;
        for (std::size_t i = 0; i < mSides.size(); ++i) {
            if (mask & (1u << i) || !IsSafeSide(board, mSides[i])) continue;
            Board next = board;
            next.ApplySide(mSides[i]);
            const int v = -Search(next, mask | (1u << i));
            if (!any || v > best) best = v;
            any = true;
        }
        if (!any) best = -Value(Components(board), mCache);
        mMemo.emplace(mask, best);
        return best;
    }

    int Best(const Board& board) {
        int bestSide = -1, best = 0;
        for (std::size_t i = 0; i < mSides.size(); ++i) {
            Board next = board;
            next.ApplySide(mSides[i]);
            const int v = -Search(next, 1u << i);
            if (bestSide < 0 || v > best) best = v, bestSide = mSides[i];
        }
        return bestSide;
    }

private:
    std::vector<int> mSides;
    std::unordered_map<unsigned, int> mMemo;
    std::map<std::vector<Component>, int> mCache;
};

int SafeMove(const Board& board, int counted) {
    std::vector<int> safe;
    for (int s = 0; s < board.sideCount(); ++s)
        if (IsSafeSide(board, s)) safe.push_back(s);
    if (safe.empty()) return -1;
    if (static_cast<int>(safe.size()) > counted) return safe.front();
    return SafeCount(std::move(safe)).Best(board);
}

// Every side gives something away: the one that costs least once the other player answers
// well (taking all, or declining the end to keep control).
int CheapestGift(const Board& board) {
    std::vector<int> boxComponent;
    const std::vector<Component> before = Components(board, &boxComponent);
    std::map<std::vector<Component>, int> cache;
    int bestSide = -1, best = 0, bestGift = 0;
    for (int s = 0; s < board.sideCount(); ++s) {
        if (board.drawn(s)) continue;
        bool loop = false;
        for (int b : board.BoxesOf(s)) {
            const int c = b == Board::kNoBox ? -1 : boxComponent[static_cast<std::size_t>(b)];
            if (c >= 0 && before[static_cast<std::size_t>(c)].loop) loop = true;
        }
        Board after = board;
        after.ApplySide(s);
        int offered = 0;
        for (int b : after.BoxesOf(s))
            if (b != Board::kNoBox && after.drawnAround(b) == 3) ++offered;
        const int gift = TakeAll(after);
        const int rest = after.finished ? 0 : Value(Components(after), cache);
        const bool declinable = loop ? gift >= 4 : gift >= 3 || (gift == 2 && offered == 1);
        int v = gift - rest;
        if (declinable) v = std::max(v, gift - (loop ? 8 : 4) + rest);
        if (bestSide < 0 || v < best || (v == best && gift < bestGift)) bestSide = s, best = v, bestGift = gift;
    }
    return bestSide;
}

}  // namespace

int HardMove(const Board& board, int countedSafeSides) {
    if (board.finished) return -1;
    if (int s = CaptureMove(board); s >= 0) return s;
    if (int s = SafeMove(board, countedSafeSides); s >= 0) return s;
    return CheapestGift(board);
}

}  // namespace quenlit
