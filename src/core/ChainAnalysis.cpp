#include "core/ChainAnalysis.h"

#include <algorithm>
#include <map>

namespace quenlit {

bool IsSafeSide(const Board& board, int s) {
    if (board.drawn(s)) return false;
    for (int b : board.BoxesOf(s))
        if (b != Board::kNoBox && board.drawnAround(b) >= 2) return false;
    return true;
}

bool TakesBox(const Board& board, int s) {
    if (board.drawn(s)) return false;
    for (int b : board.BoxesOf(s))
        if (b != Board::kNoBox && board.drawnAround(b) == 3) return true;
    return false;
}

bool AnySafeSide(const Board& board) {
    for (int s = 0; s < board.sideCount(); ++s)
        if (IsSafeSide(board, s)) return true;
    return false;
}

int LastSideOf(const Board& board, int b) {
    int last = -1;
    for (int s : board.SidesOf(b))
        if (!board.drawn(s)) last = s;
    return last;
}

int BoxAcross(const Board& board, int s, int b) {
    for (int p : board.BoxesOf(s))
        if (p != Board::kNoBox && p != b) return p;
    return Board::kNoBox;
}

int TakeAll(Board& board) {
    int taken = 0;
    // Each take keeps the move, so one pass per box on offer is enough; a take can offer
    // the next box of a chain, hence the outer loop. Bounded by the number of boxes.
    for (bool progress = true; progress && !board.finished;) {
        progress = false;
        for (int b = 0; b < board.boxCount() && !board.finished; ++b) {
            if (board.owner(b) != Board::kNobody || board.drawnAround(b) != 3) continue;
            const Board::Outcome o = board.ApplySide(LastSideOf(board, b));
            taken += o.closedCount;
            progress = true;
        }
    }
    return taken;
}

std::vector<Component> Components(const Board& board, std::vector<int>* boxComponent) {
    const int n = board.boxCount();
    std::vector<int> seen(static_cast<std::size_t>(n), -1);
    std::vector<Component> out;
    std::vector<int> stack;
    for (int start = 0; start < n; ++start) {
        if (seen[static_cast<std::size_t>(start)] >= 0 || board.owner(start) != Board::kNobody || board.drawnAround(start) != 2) continue;
        const int id = static_cast<int>(out.size());
        Component c;
        bool closed = true;  // every open side of every box leads to another box of the run
        stack.assign(1, start);
        seen[static_cast<std::size_t>(start)] = id;
        while (!stack.empty()) {
            const int b = stack.back();
            stack.pop_back();
            ++c.length;
            for (int s : board.SidesOf(b)) {
                if (board.drawn(s)) continue;
                const int o = BoxAcross(board, s, b);
                if (o == Board::kNoBox || board.drawnAround(o) != 2) {
                    closed = false;
                    continue;
                }
                if (seen[static_cast<std::size_t>(o)] < 0) {
                    seen[static_cast<std::size_t>(o)] = id;
                    stack.push_back(o);
                }
            }
        }
        c.loop = closed;
        out.push_back(c);
    }
    if (boxComponent) *boxComponent = std::move(seen);
    return out;
}

namespace {

// The controller's net gain when the opener opens c and the rest is worth `rest` to
// whoever is in control after it.
int OpenedValue(const Component& c, int rest) {
    const int takeAll = c.length - rest;
    if (c.loop) return std::max(takeAll, c.length - 8 + rest);
    // A chain of one or two is opened so that no decline is possible.
    if (c.length <= 2) return takeAll;
    return std::max(takeAll, c.length - 4 + rest);
}

constexpr std::size_t kExactComponents = 12;

int Exact(const std::vector<Component>& cs, std::map<std::vector<Component>, int>& memo) {
    if (cs.empty()) return 0;
    if (auto it = memo.find(cs); it != memo.end()) return it->second;
    int best = 0;
    bool first = true;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        if (i > 0 && cs[i] == cs[i - 1]) continue;  // the same kind opened again changes nothing
        std::vector<Component> rest = cs;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        const int v = OpenedValue(cs[i], Exact(rest, memo));
        if (first || v < best) best = v;
        first = false;
    }
    memo.emplace(cs, best);
    return best;
}

}  // namespace

int ControlledValue(std::vector<Component> components) {
    // Chains first, shortest first: the order an opener usually gives them away in.
    std::sort(components.begin(), components.end(), [](const Component& a, const Component& b) {
        return a.length != b.length ? a.length < b.length : a.loop < b.loop;
    });
    if (components.size() <= kExactComponents) {
        std::sort(components.begin(), components.end());
        std::map<std::vector<Component>, int> memo;
        return Exact(components, memo);
    }
    // Too many to try every order: open them in that order.
    int rest = 0;
    for (auto it = components.rbegin(); it != components.rend(); ++it) rest = OpenedValue(*it, rest);
    return rest;
}

}  // namespace quenlit
