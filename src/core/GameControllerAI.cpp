// The computer opponent: no randomness, no look-ahead. One scan over the boxes from a
// start corner sorts what it finds into four kinds of candidate side; the best kind
// found wins, and a plain row-by-row choice covers the rest.
#include "core/Box.h"
#include "core/GameController.h"
#include "core/Side.h"
#include "engine/World.h"
#include "ui/Error.h"

namespace quenlit {

namespace {

// The box on the other side of s from b, or nullptr on the board's edge.
const Box* OtherBox(const Side* s, const Box* b) {
    const auto& p = s->parents();
    if (p[0] && p[0] != b) return p[0];
    if (p[1] && p[1] != b) return p[1];
    return nullptr;
}

// Drawing s leaves every box it borders with at most `limit` drawn sides beforehand.
bool BoxesAtMost(const Side* s, int limit) {
    for (const Box* b : s->parents())
        if (b && b->sidesClicked() > limit) return false;
    return true;
}

}  // namespace

Side* GameController::FindFillTwoBoxes(const Box* b, const std::vector<Side*>& notClicked) {
    for (Side* s : notClicked) {
        const Box* other = OtherBox(s, b);
        if (other && other->sidesClicked() == 2) return s;
    }
    return nullptr;
}

Side* GameController::FindFillBox(const Box* /*b*/, const std::vector<Side*>& notClicked) {
    for (Side* s : notClicked)
        for (const Box* p : s->parents())
            if (p && p->sidesClicked() == 3) return s;
    return nullptr;
}

Side* GameController::FindFillOneSide(const Box* /*b*/, const std::vector<Side*>& notClicked) {
    for (Side* s : notClicked)
        if (BoxesAtMost(s, 2)) return s;
    return nullptr;
}

Side* GameController::FindFillTwoSides(const Box* /*b*/, const std::vector<Side*>& notClicked) {
    for (Side* s : notClicked)
        if (BoxesAtMost(s, 1)) return s;
    return nullptr;
}

Side* GameController::GetSideToClick() const {
    const int R = mRows, C = mCols;
    if (static_cast<int>(mBoxes.size()) != R * C) return nullptr;
    // Any value other than the first three scans like BottomRight.
    bool rowsDown = AIStartSide != StartSide::TopLeft && AIStartSide != StartSide::TopRight;
    bool colsDown = AIStartSide != StartSide::TopLeft && AIStartSide != StartSide::BottomLeft;
    Side* chain = nullptr;
    Side* completion = nullptr;
    Side* fresh = nullptr;
    Side* safe = nullptr;
    for (int ri = 0; ri < R; ++ri) {
        int i = rowsDown ? R - 1 - ri : ri;
        for (int ci = 0; ci < C; ++ci) {
            int j = colsDown ? C - 1 - ci : ci;
            const Box* b = box(i, j);
            std::vector<Side*> L = b->GetNotClickedSides();
            if (L.empty()) continue;
            int k = 4 - static_cast<int>(L.size());
            if (k == 3) {
                if (!chain) chain = FindFillTwoBoxes(b, L);
                if (!completion) completion = FindFillBox(b, L);
            } else if (k == 0) {
                if (!fresh) fresh = FindFillOneSide(b, L);
            } else if (k == 1) {
                if (!safe) safe = FindFillTwoSides(b, L);
            }
        }
    }
    if (chain) return chain;
    if (completion) return completion;
    if (fresh) return fresh;
    return safe;
}

Side* GameController::FirstUndrawnSide() const {
    for (const Box* b : mBoxes) {
        std::vector<Side*> L = b->GetNotClickedSides();
        if (!L.empty()) return L.front();
    }
    return nullptr;
}

void GameController::AI() {
    // A separate owner so a new board can stop a pending move without touching the
    // controller's other sequences (the interstitial's wait).
    world().scheduler().Start(&mAIOwner, ExecAI());
}

void GameController::StopAI() {
    if (engine::World* w = engine::World::CurrentOrNull()) w->scheduler().StopAll(&mAIOwner);
}

bool GameController::aiMovePending() const { return world().scheduler().Count(&mAIOwner) > 0; }

engine::Co GameController::ExecAI() {
    co_await engine::WaitSeconds{AI_MOVE_WAIT};
    Side* s = GetSideToClick();
    if (!s) s = FirstUndrawnSide();
    if (!s) {
        Error("GameController", "ExecAI", "side-second-try-null");
        co_return;
    }
    int id = s->id;
    s->SetClicked(true);
    HandleSideClicked(id);
}

}  // namespace quenlit
