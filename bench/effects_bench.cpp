// What the firework show costs a frame: a finished 15x15 game with the show running
// against the same finished game without it, for the frame's updates alone, updates with
// the frame recorded as a draw list, and updates with the frame painted in software.
// Read the pairs as ratios; the machine is shared and noisy.
#include <benchmark/benchmark.h>

#include "core/GameController.h"
#include "core/Side.h"
#include "engine/DrawList.h"
#include "engine/SceneRenderer.h"
#include "engine/World.h"
#include "engine/headless/OffscreenRenderer.h"
#include "scene/GameScene.h"
#include "scene/SingleplayerStart.h"
#include "util/FireworkSpawner.h"

namespace {

using quenlit::GameController;

enum class Work { Update, Record, Paint };

void BM_FinishedBoard15x15(benchmark::State& state) {
    const bool fireworks = state.range(0) != 0;
    const auto work = static_cast<Work>(state.range(1));
    engine::World world("fireworks");
    world.screen() = {1080, 1920, 420, -2};
    world.SetFixedRate(60);
    quenlit::BuildGameScene(world, quenlit::SceneOptions{.sounds = false});
    engine::World::Scope scope(world);
    auto frame = [&world] {
        world.Step(1.0f / 60);
        world.input().NewFrame();
    };
    quenlit::StartSingleplayerGame(GameController::BOARD_MAX_SIZE, false, false);
    GameController* gc = GameController::Instance();
    for (int id = 0; id < gc->sideCount(); ++id) gc->side(id)->OnClick();
    frame();
    if (gc->gameState != GameController::GameState::Ended) {
        state.SkipWithError("the board did not finish");
        return;
    }
    quenlit::FireworkSpawner* show = gc->mFireworkSpawner;
    if (fireworks && !show->running()) show->StartFirework();
    if (!fireworks) show->StopFirework();
    // Two seconds: the pool reaches its steady size and bursts overlap as they will.
    for (int i = 0; i < 120; ++i) frame();
    if (show->running() != fireworks) {
        state.SkipWithError("the show is not in the state asked for");
        return;
    }
    engine::DrawList list;
    engine::OffscreenRenderer shots;
    for (auto _ : state) {
        frame();
        if (work == Work::Record) {
            list.Reset();
            engine::RenderScene(world, list);
        } else if (work == Work::Paint) {
            shots.Render(world);
        }
    }
    state.counters["bursts_in_pool"] = static_cast<double>(show->pool().size());
}
BENCHMARK(BM_FinishedBoard15x15)
    ->ArgNames({"fireworks", "work"})
    ->ArgsProduct({{0, 1}, {static_cast<int>(Work::Update), static_cast<int>(Work::Record), static_cast<int>(Work::Paint)}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
