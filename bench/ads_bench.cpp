// What the advert banner adds to a frame: an idle main menu (what the window pays each
// frame: a step, the scene recorded and compared with the one on screen) and a painted
// 15x15 board, each with a house banner from a real quenlit-server on 127.0.0.1 showing
// (/1) and with adverts off (/0), in the same run. Read the /1 figures as ratios to /0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/Harness.h"
#include "engine/DrawList.h"
#include "engine/SceneRenderer.h"
#include "engine/World.h"
#include "engine/headless/OffscreenRenderer.h"
#include "scene/GameScene.h"
#include "scene/SingleplayerStart.h"
#include "services/Ads.h"
#include "support/ServiceServer.h"
#include "util/Config.h"

namespace {

namespace fs = std::filesystem;
using quenlit::Config;

// One server for the whole run, filling every banner at once.
quenlit::test::ServiceServer* Server() {
    static const fs::path dir = fs::temp_directory_path() / ("quenlit-ads-bench-" + std::to_string(::getpid()));
    static std::unique_ptr<quenlit::test::ServiceServer> server = [] {
        auto s = std::make_unique<quenlit::test::ServiceServer>(dir / "server");
        if (!s->Start()) s.reset();
        return s;
    }();
    return server.get();
}

// A phone with the real scene, its banner showing when `ads` (false once it has not come).
struct Device {
    explicit Device(bool ads) : world("ads"), harness(world) {
        Config::Set(Config::ADS, ads ? "on" : "off");
        world.screen() = {1080, 1920, 420, -2};
        engine::World::Scope scope(world);
        quenlit::BuildGameScene(world, quenlit::SceneOptions{.sounds = false});
        for (int i = 0; i < 600 && ads && !quenlit::Ads::BannerVisible(); ++i) {
            harness.StepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ready = ads == quenlit::Ads::BannerVisible();
        harness.StepFrames(30);  // past the menu's opening movements
    }
    engine::World world;
    quenlit::Harness harness;
    bool ready = false;
};

bool Prepare(benchmark::State& state, std::unique_ptr<Device>& device) {
    quenlit::test::ServiceServer* server = Server();
    if (!server) {
        state.SkipWithError("no quenlit-server in this build, or it did not start");
        return false;
    }
    Config::Set(Config::ENDPOINT, server->httpUrl());
    device = std::make_unique<Device>(state.range(0) != 0);
    if (!device->ready) state.SkipWithError("the banner did not show");
    return device->ready;
}

void BM_AdsIdleMenuFrame(benchmark::State& state) {
    std::unique_ptr<Device> d;
    if (!Prepare(state, d)) return;
    engine::World::Scope scope(d->world);
    engine::DrawList frame, shown;
    engine::RenderScene(d->world, shown);
    for (auto _ : state) {
        d->world.Step(1.0f / 60);
        d->world.input().NewFrame();
        frame.Reset();
        engine::RenderScene(d->world, frame);
        bool same = frame == shown;
        benchmark::DoNotOptimize(same);
    }
    state.counters["ops"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_AdsIdleMenuFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AdsPaintedFrame15x15(benchmark::State& state) {
    std::unique_ptr<Device> d;
    if (!Prepare(state, d)) return;
    engine::World::Scope scope(d->world);
    quenlit::StartSingleplayerGame(15, false, false);
    d->harness.StepFrames(30);
    engine::OffscreenRenderer shots;
    if (!shots.Render(d->world)) {
        state.SkipWithError("no offscreen surface");
        return;
    }
    for (auto _ : state) shots.Render(d->world);
}
BENCHMARK(BM_AdsPaintedFrame15x15)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
