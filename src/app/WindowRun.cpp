#include "app/WindowRun.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/Harness.h"
#include "app/Journal.h"
#include "engine/World.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/sdl/SdlWindow.h"
#include "platform/net/LocalAddress.h"
#include "scene/GameScene.h"
#include "scene/SingleplayerStart.h"
#include "util/Config.h"

namespace quenlit {

namespace {

constexpr double kFrameSeconds = 1.0 / Harness::FRAME_RATE;

}  // namespace

int WindowRun::Run(const AppOptions& o, engine::World& world, const std::function<void(int frame)>& beforeFrame) {
    std::unique_ptr<Journal> journal;
    if (!o.record.empty()) {
        std::string error;
        journal = Journal::Open(o.record, error);
        if (!journal) {
            std::fprintf(stderr, "quenlit: %s\n", error.c_str());
            return 2;
        }
    }
    int w = o.screenWidth > 0 ? o.screenWidth : 540;
    int h = o.screenHeight > 0 ? o.screenHeight : 960;
    // Two games side by side on one desktop are told apart by the device each one is.
    std::string device = Config::Get(Config::BLUETOOTH_NAME);
    if (device.empty()) device = Config::Get(Config::WIFI_NAME);
    if (device.empty()) device = platform::LocalAddress::DefaultName();
    auto window = engine::SdlWindow::Open(w, h, "Quenlit \u2014 " + platform::LocalAddress::CleanName(device, 64));
    if (!window) return 1;
    auto [pw, ph] = window->pixelSize();
    world.screen().width = pw;
    world.screen().height = ph;
    world.screen().dpi = o.screenDpi > 0 ? o.screenDpi : 160;
    world.SetAudio(std::make_unique<engine::SdlAudio>());
    world.SetPlatform(std::make_unique<engine::SdlPlatform>());
    // The game's clock is the harness's: a frame is 1/60 s whatever the wall clock did,
    // so what happens depends only on the input of each frame.
    world.SetFixedRate(Harness::FRAME_RATE);
    if (journal) {
        journal->Screen(world.screen().width, world.screen().height, world.screen().dpi);
        journal->Attach(world);
    }
    BuildGameScene(world);
    // The app opens on the main menu; a game asked for on the command line starts at once.
    if (o.quickGame) {
        engine::World::Scope scope(world);
        StartSingleplayerGame(o.size, o.ai, o.aiStarts);
        if (journal) journal->QuickGame(o.size, o.ai, o.aiStarts);
    }
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    int frame = 0;
    while (true) {
        if (beforeFrame) beforeFrame(frame + 1);
        if (!window->PumpEvents(world)) break;
        std::uint64_t start = SDL_GetPerformanceCounter();
        if (journal) journal->Screen(world.screen().width, world.screen().height, world.screen().dpi);
        world.Step(static_cast<float>(kFrameSeconds));
        if (journal) journal->FrameStepped();
        ++frame;
        if (!o.screenshot.empty() && frame == o.screenshotFrame) {
            if (!window->SaveScreenshot(world, o.screenshot)) return 1;
        } else {
            window->Render(world, o.alwaysPaint);
        }
        if (o.exitAfterFrames > 0 && frame >= o.exitAfterFrames) break;
        // Vsync paces us where it works; elsewhere (software GL, skipped frames) sleep
        // out the rest of the 60 Hz frame instead of spinning.
        double used = static_cast<double>(SDL_GetPerformanceCounter() - start) / freq;
        if (used < kFrameSeconds - 0.001) SDL_Delay(static_cast<Uint32>((kFrameSeconds - used) * 1000.0));
    }
    journal.reset();
    world.Quit();
    return 0;
}

}  // namespace quenlit
