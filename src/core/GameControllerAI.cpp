// The computer opponent's timed move. The choice itself is a function of the board
// (core/ComputerOpponent.h); the controller's entry points below hand it the board and
// turn its side ids into the scene's sides.
#include "core/Box.h"
#include "core/ComputerOpponent.h"
#include "core/GameController.h"
#include "core/HardOpponent.h"
#include "core/Side.h"
#include "engine/World.h"
#include "util/Error.h"

namespace quenlit {

namespace {

using CandidateTest = int (*)(const Board&, int, const OpenSides&);

// Runs one of the board's tests over a box's undrawn sides given as scene pieces.
Side* RunTest(CandidateTest test, const Box* b, const std::vector<Side*>& notClicked) {
    const GameController* gc = GameController::Instance();
    if (!gc || !b) return nullptr;
    const Board& board = gc->board();
    OpenSides open;
    for (const Side* s : notClicked)
        if (s && open.count < 4) open.ids[static_cast<std::size_t>(open.count++)] = s->id;
    const int id = test(board, board.box(b->row, b->col), open);
    for (Side* s : notClicked)
        if (s && s->id == id) return s;
    return nullptr;
}

}  // namespace

Side* GameController::FindFillTwoBoxes(const Box* b, const std::vector<Side*>& notClicked) {
    return RunTest(&quenlit::FindFillTwoBoxes, b, notClicked);
}
Side* GameController::FindFillBox(const Box* b, const std::vector<Side*>& notClicked) { return RunTest(&quenlit::FindFillBox, b, notClicked); }
Side* GameController::FindFillOneSide(const Box* b, const std::vector<Side*>& notClicked) {
    return RunTest(&quenlit::FindFillOneSide, b, notClicked);
}
Side* GameController::FindFillTwoSides(const Box* b, const std::vector<Side*>& notClicked) {
    return RunTest(&quenlit::FindFillTwoSides, b, notClicked);
}

Side* GameController::GetSideToClick() const { return side(ChooseComputerSide(mBoard, AIStartSide)); }

Side* GameController::FirstUndrawnSide() const { return side(quenlit::FirstUndrawnSide(mBoard)); }

void GameController::AI() {
    // A replay draws the computer's sides from its record.
    if (mReplay) return;
    // A separate owner so a new board can stop a pending move without touching the
    // controller's other sequences (the interstitial's wait).
    world().scheduler().Start(&mAIOwner, ExecAI());
}

void GameController::StopAI() {
    if (engine::World* w = engine::World::CurrentOrNull()) w->scheduler().StopAll(&mAIOwner);
    mAIJob.Stop();
}

int GameController::LevelMove(OpponentLevel level, const Board& board) {
    switch (level) {
        case OpponentLevel::Hard:
            return HardMove(board);
        case OpponentLevel::Expert:
            return mExpert.Move(board);
        case OpponentLevel::Classic:
            break;
    }
    return ComputerMove(board, AIStartSide);
}

bool GameController::aiMovePending() const { return world().scheduler().Count(&mAIOwner) > 0; }

engine::Co GameController::ExecAI() {
    const OpponentLevel level = opponentLevel;
    if (level != OpponentLevel::Classic) {
        // The board is copied: the job never reads what the frame may change. No earlier
        // job may still read the stop check while it is replaced.
        mAIJob.Stop();
        mExpert.SetStopCheck([this] { return mAIJob.stopRequested(); });
        mAIJob.Start([this, level, board = mBoard] { return LevelMove(level, board); });
    }
    co_await engine::WaitSeconds{AI_MOVE_WAIT};
    // Waiting for the job blocks only if it outlasted the wait, and lands the side on the
    // same frame in every run.
    Side* s = side(level == OpponentLevel::Classic ? ComputerMove(mBoard, AIStartSide) : mAIJob.Wait());
    if (!s) {
        Error("GameController", "ExecAI", "side-second-try-null");
        co_return;
    }
    int id = s->id;
    s->SetClicked(true);
    HandleSideClicked(id);
}

}  // namespace quenlit
