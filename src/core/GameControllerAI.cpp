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
        // job may still call the poll while it is replaced.
        mAIJob.Stop();
        mExpert.SetPoll([this](std::int64_t visited) {
            mAIJob.Report(visited);
            return mAIJob.stopRequested();
        });
        mAIJob.Start([this, level, board = mBoard] {
            const int chosen = LevelMove(level, board);
            mAIJob.Report(level == OpponentLevel::Expert ? mExpert.nodes() : 0);
            return chosen;
        });
    }
    co_await engine::WaitSeconds{AI_MOVE_WAIT};
    int id = -1;
    if (level == OpponentLevel::Classic) {
        id = ComputerMove(mBoard, AIStartSide);
    } else {
        // The search is paced by the positions it visits, not by the clock: each frame
        // allows it POSITIONS_PER_FRAME more, so its side lands on the same frame in
        // every run, and a frame waits for the job at most that much work, never the whole
        // search (on this machine the job runs ahead and no frame waits at all).
        std::int64_t allowance = ExpertOpponent::POSITIONS_PER_FRAME * static_cast<std::int64_t>(AI_MOVE_WAIT * 60.0f + 0.5f);
        while (true) {
            if (std::optional<int> chosen = mAIJob.ResultWithin(allowance)) {
                id = *chosen;
                break;
            }
            co_await engine::WaitFrames{1};
            allowance += ExpertOpponent::POSITIONS_PER_FRAME;
        }
    }
    Side* s = side(id);
    if (!s) {
        Error("GameController", "ExecAI", "side-second-try-null");
        co_return;
    }
    s->SetClicked(true);
    HandleSideClicked(id);
}

}  // namespace quenlit
