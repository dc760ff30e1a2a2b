// What a big board costs: building it, the computer's choice on a half-drawn board, a
// frame with the board up, the touch hit test (on three sizes), recording and painting a
// frame, and a whole game through the headless harness. Two yardsticks run in the same binary, so figures can
// be read as ratios on a shared, noisy machine.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/Harness.h"
#include "core/Board.h"
#include "core/Box.h"
#include "core/ComputerOpponent.h"
#include "core/GameController.h"
#include "core/Side.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/DrawList.h"
#include "engine/SceneRenderer.h"
#include "engine/World.h"
#include "engine/headless/OffscreenRenderer.h"
#include "scene/GameScene.h"
#include "scene/SingleplayerStart.h"

namespace {

using quenlit::Box;
using quenlit::GameController;
using quenlit::Side;

constexpr int kSize = GameController::BOARD_MAX_SIZE;

// A phone-sized device with the real scene; sounds are skipped, they cost nothing per frame.
struct Device {
    explicit Device(const char* name) : world(name) {
        world.screen() = {1080, 1920, 420, -2};
        world.SetFixedRate(60);
        quenlit::BuildGameScene(world, quenlit::SceneOptions{.sounds = false});
    }
    void Frame() {
        world.Step(1.0f / 60);
        world.input().NewFrame();
    }
    engine::World world;
};

// Drawing s would leave no box with three drawn sides, so nobody is handed a box.
bool Safe(const Side* s) {
    for (const Box* b : s->parents())
        if (b && b->sidesClicked() >= 2) return false;
    return true;
}

// ---- Yardsticks -------------------------------------------------------------------

// Plain allocation-heavy work the size of a board's worth of names.
void BM_Baseline_VectorOfStrings(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> v;
        for (int i = 0; i < 1000; ++i) v.push_back("side number " + std::to_string(i));
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_Baseline_VectorOfStrings);

// The frame loop's fixed cost with nothing in the scene.
void BM_Baseline_Step(benchmark::State& state) {
    engine::World world("empty");
    world.SetFixedRate(60);
    for (auto _ : state) world.Step(1.0f / 60);
}
BENCHMARK(BM_Baseline_Step);

// ---- The rules as a value ---------------------------------------------------------

// Side ids 0 .. count-1 in a fixed pseudo-random order (the same for every run).
std::vector<int> ShuffledSides(int count) {
    std::vector<int> order(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::uint32_t seed = 20240601u;
    for (std::size_t i = order.size(); i-- > 1;) {
        seed = seed * 1664525u + 1013904223u;
        std::swap(order[i], order[(seed >> 8) % (i + 1)]);
    }
    return order;
}

// A 15x15 board with about half its sides drawn, none handing over a box: the position
// a search would copy at every node.
quenlit::Board HalfDrawnBoard() {
    quenlit::Board b(kSize, kSize);
    int drawn = 0;
    for (int id : ShuffledSides(b.sideCount())) {
        if (drawn >= b.sideCount() / 2) break;
        bool safe = true;
        for (int box : b.BoxesOf(id))
            if (box != quenlit::Board::kNoBox && b.drawnAround(box) >= 2) safe = false;
        if (!safe) continue;
        b.ApplySide(id);
        ++drawn;
    }
    return b;
}

void BM_CopyBoard15x15(benchmark::State& state) {
    const quenlit::Board b = HalfDrawnBoard();
    for (auto _ : state) {
        quenlit::Board copy = b;
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = sizeof(quenlit::Board);
}
BENCHMARK(BM_CopyBoard15x15);

// One side per iteration, through whole 15x15 games in a shuffled order; a full board is
// replaced by a fresh copy (one copy per 480 sides).
void BM_ApplySide15x15(benchmark::State& state) {
    const quenlit::Board empty(kSize, kSize);
    const std::vector<int> order = ShuffledSides(empty.sideCount());
    quenlit::Board b = empty;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == order.size()) {
            b = empty;
            next = 0;
        }
        quenlit::Board::Outcome o = b.ApplySide(order[next++]);
        benchmark::DoNotOptimize(o);
    }
}
BENCHMARK(BM_ApplySide15x15);

// The computer's choice on the board value alone, from the same half-drawn position.
void BM_ComputerChoiceOnBoard15x15(benchmark::State& state) {
    const quenlit::Board b = HalfDrawnBoard();
    int choice = -1;
    for (auto _ : state) {
        choice = quenlit::ComputerMove(b, quenlit::StartSide::TopLeft);
        benchmark::DoNotOptimize(choice);
    }
    if (choice < 0) state.SkipWithError("the computer found no side");
}
BENCHMARK(BM_ComputerChoiceOnBoard15x15)->Unit(benchmark::kMicrosecond);

// ---- The board --------------------------------------------------------------------

// A new 15x15 board over the previous one: the old board's lifecycle end, the new
// board's objects, and the frame that frees what was destroyed. Over a 15x15 board (a
// rematch, a new game of the same size) the pieces are kept and only repainted; over a
// 14x14 board (set up untimed) every piece is built anew.
void BM_Build15x15Board(benchmark::State& state) {
    Device d("build");
    engine::World::Scope scope(d.world);
    quenlit::StartSingleplayerGame(kSize, false, false);
    GameController* gc = GameController::Instance();
    const int over = static_cast<int>(state.range(0));
    d.Frame();
    for (auto _ : state) {
        if (over != kSize) {
            state.PauseTiming();
            gc->SetBoardSize(over);
            gc->Init();
            d.Frame();
            gc->SetBoardSize(kSize);
            state.ResumeTiming();
        }
        gc->Init();
        d.Frame();
    }
    state.counters["sides"] = gc->sideCount();
}
BENCHMARK(BM_Build15x15Board)->ArgName("over")->Arg(kSize)->Arg(kSize - 1)->Unit(benchmark::kMicrosecond);

// One frame with a 15x15 board up and nobody touching it: what every frame of a game
// pays before anything happens.
void BM_Step15x15Board(benchmark::State& state) {
    Device d("step");
    engine::World::Scope scope(d.world);
    quenlit::StartSingleplayerGame(kSize, false, false);
    d.Frame();
    for (auto _ : state) d.Frame();
}
BENCHMARK(BM_Step15x15Board)->Unit(benchmark::kMicrosecond);

// A touch on an NxN board: the controller's hit test for a ray at a side's centre, as it
// runs for each touch or click. It looks only near the point, so its cost should not grow
// with the board.
void BM_HitTestBoard(benchmark::State& state) {
    Device d("hit");
    engine::World::Scope scope(d.world);
    quenlit::StartSingleplayerGame(static_cast<int>(state.range(0)), false, false);
    GameController* gc = GameController::Instance();
    engine::Camera* cam = engine::Camera::main();
    const Side* target = gc->side(gc->sideCount() / 2);
    engine::Ray ray = cam->ScreenPointToRay(cam->WorldToScreenPoint(target->gameObject().WorldPosition()));
    const Side* found = nullptr;
    for (auto _ : state) {
        found = gc->SideAt(ray);
        benchmark::DoNotOptimize(found);
    }
    if (found != target) state.SkipWithError("the ray at a side's centre did not find that side");
    state.counters["colliders"] = static_cast<double>(d.world.colliders().size());
}
BENCHMARK(BM_HitTestBoard)->ArgName("size")->Arg(3)->Arg(7)->Arg(kSize)->Unit(benchmark::kMicrosecond);

// What the window pays every frame, painted or not: the scene recorded as a draw list
// (then compared with the one on screen).
void BM_RecordFrame15x15(benchmark::State& state) {
    Device d("record");
    engine::World::Scope scope(d.world);
    quenlit::StartSingleplayerGame(kSize, false, false);
    d.Frame();
    engine::DrawList frame, shown;
    engine::RenderScene(d.world, shown);
    bool same = false;
    for (auto _ : state) {
        frame.Reset();
        engine::RenderScene(d.world, frame);
        same = frame == shown;
        benchmark::DoNotOptimize(same);
    }
    if (!same) state.SkipWithError("two records of an unchanged board differ");
    state.counters["ops"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_RecordFrame15x15)->Unit(benchmark::kMicrosecond);

// A frame that is painted: the 15x15 scene drawn by the software renderer into a
// phone-sized surface (the headless shot's path; the window replays the same calls).
void BM_PaintFrame15x15Software(benchmark::State& state) {
    Device d("paint");
    engine::World::Scope scope(d.world);
    quenlit::StartSingleplayerGame(kSize, false, false);
    d.Frame();
    engine::OffscreenRenderer shots;
    if (!shots.Render(d.world)) {
        state.SkipWithError("no offscreen surface");
        return;
    }
    for (auto _ : state) shots.Render(d.world);
    state.counters["pixels"] = static_cast<double>(shots.width()) * shots.height();
}
BENCHMARK(BM_PaintFrame15x15Software)->Unit(benchmark::kMicrosecond);

// The computer's choice with about half the sides drawn (a fixed pseudo-random order,
// skipping any side that would give a box its third side), so every box is scanned and
// the choice falls to the safe-side search.
void BM_AIChoiceHalfFull15x15(benchmark::State& state) {
    Device d("ai");
    engine::World::Scope scope(d.world);
    quenlit::StartSingleplayerGame(kSize, false, false);
    GameController* gc = GameController::Instance();
    const std::vector<int> order = ShuffledSides(gc->sideCount());
    const int target = gc->sideCount() / 2;
    int drawn = 0;
    for (int id : order) {
        if (drawn >= target) break;
        Side* s = gc->side(id);
        if (!Safe(s)) continue;
        s->SetClicked(true);
        ++drawn;
    }
    for (int i = 0; i < kSize * kSize; ++i) {
        if (gc->box(i / kSize, i % kSize)->sidesClicked() >= 3) {
            state.SkipWithError("set-up left a box with three drawn sides");
            return;
        }
    }
    const Side* choice = nullptr;
    for (auto _ : state) {
        choice = gc->GetSideToClick();
        benchmark::DoNotOptimize(choice);
    }
    if (!choice) state.SkipWithError("the computer found no side");
    state.counters["drawn"] = drawn;
    state.counters["sides"] = gc->sideCount();
}
BENCHMARK(BM_AIChoiceHalfFull15x15)->Unit(benchmark::kMicrosecond);

// ---- A whole game -----------------------------------------------------------------

// A whole 15x15 game against the computer, which starts, through the headless harness.
// The person's side is the lowest id that hands over no box, else the lowest id, sent as a
// touch at the side's place on screen; the computer's turns are plain frames.
void BM_WholeHeadlessGame15x15(benchmark::State& state) {
    engine::World world("harness");
    world.screen() = {1080, 1920, 420, -2};
    quenlit::Harness harness(world);
    quenlit::BuildGameScene(world, quenlit::SceneOptions{.sounds = false});
    std::int64_t frames = 0, touches = 0;
    bool done = false;
    for (auto _ : state) {
        std::int64_t firstFrame = world.frameCount();
        if (harness.Execute("game size=15 ai=on aistarts=on", done) != quenlit::Harness::EXIT_OK) {
            state.SkipWithError(harness.lastError().c_str());
            return;
        }
        engine::World::Scope scope(world);
        GameController* gc = GameController::Instance();
        while (gc->gameState == GameController::GameState::Running) {
            // A game that stops moving is a fault, not a slow game.
            if (world.frameCount() - firstFrame > 100000) {
                state.SkipWithError("the game did not end within 100000 frames");
                return;
            }
            if (gc->currentPlayer == 1) {
                harness.StepFrames(1);
                continue;
            }
            int pick = -1;
            for (int id = 0; id < gc->sideCount(); ++id) {
                const Side* s = gc->side(id);
                if (s->clicked()) continue;
                if (pick < 0) pick = id;
                if (Safe(s)) {
                    pick = id;
                    break;
                }
            }
            if (harness.Execute("side " + std::to_string(pick), done) != quenlit::Harness::EXIT_OK) {
                state.SkipWithError(harness.lastError().c_str());
                return;
            }
            ++touches;
        }
        frames += world.frameCount() - firstFrame;
    }
    state.counters["frames_per_game"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["touches_per_game"] = benchmark::Counter(static_cast<double>(touches), benchmark::Counter::kAvgIterations);
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeHeadlessGame15x15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
