// A whole 7x7 online match between two games through a real quenlit-server on 127.0.0.1:
// both sign in, are paired by a quick game, agree on the board and play every side in id
// order, each frame paced at 60 Hz of wall time as a phone's would be. For each side it
// times the way from the mover's touch to the side on the peer's board, in wall time and
// in the peer's frames, and reports the median and the 99th percentile of the match as
// multiples of one frame, the yardstick, whose paced length is measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "app/Harness.h"
#include "core/GameController.h"
#include "core/Side.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "scene/GameScene.h"
#include "support/ServiceServer.h"
#include "util/Config.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quenlit::GameController;
using quenlit::Harness;

// Runs two games in lockstep against a live server: step gives each one a frame, then Pacer sleeps
// to the frame's deadline, so messages get real time to arrive. The set-up is a chain of harness
// commands and waits joined by ok, where the first failure skips the rest. After it, sides are
// clicked one by one on the mover's game, each timed until the peer's board has it. Quantile
// reduces those times to the counters.
constexpr std::chrono::microseconds kFrame{16667};
constexpr int kSize = 7;

struct Game {
    explicit Game(const std::string& name) : world(name), harness(world) {
        engine::World::Scope scope(world);
        quenlit::BuildGameScene(world, quenlit::SceneOptions{.sounds = false});
    }
    bool Run(const std::string& line) {
        bool done = false;
        return harness.Execute(line, done) == Harness::EXIT_OK;
    }
    GameController& game() { return *world.Instance<GameController>(); }
    bool Showing(const char* panel) {
        engine::GameObject* go = world.Find(std::string("Scene/Canvas/") + panel);
        return go && go->activeInHierarchy();
    }
    // Zero-based, to compare with currentPlayer: selectedPlayerId 1 gives 0. Without a participant
    // it is -1, which is no player's number.
    int Me() {
        const quenlit::MultiplayerParticipant* me = world.Instance<quenlit::Multiplayer>()->myParticipantOrNull();
        return me ? me->selectedPlayerId - 1 : -1;
    }
    // Relies on the panel's children standing in side id order; a child without a Side counts as
    // not drawn.
    bool Drawn(int id) {
        auto* side = game().mSidesPanel->GetChild(static_cast<std::size_t>(id))->GetComponent<quenlit::Side>();
        return side && side->clicked();
    }

    engine::World world;
    Harness harness;
};

// Deadlines are absolute steps of kFrame, not sleeps of a fixed length. If one frame takes 20 ms,
// the next is still due at 33.3 ms and lasts about 13.3 ms, so lateness does not add up.
struct Pacer {
    Clock::time_point next = Clock::now();
    std::vector<double> frames;  // wall length of each frame, ms
    Clock::time_point last = Clock::now();
    void Wait() {
        next += kFrame;
        std::this_thread::sleep_until(next);
        const Clock::time_point now = Clock::now();
        frames.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
};

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

void BM_OnlineSideRoundTrip7x7(benchmark::State& state) {
    if (!quenlit::test::ServiceServer::Available()) {
        state.SkipWithError("this build has no quenlit-server");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("quenlit-online-bench-" + std::to_string(::getpid()));
    for (auto _ : state) {
        fs::remove_all(dir);
        quenlit::test::ServiceServer server(dir / "server");
        if (!server.Start()) {
            state.SkipWithError("the server did not start");
            break;
        }
        // Set before either game is built. The games are declared after the server, so they are
        // destroyed before it even when a break leaves the loop.
        quenlit::Config::Set(quenlit::Config::SERVICE_URL, server.url());
        auto ann = std::make_unique<Game>("ann");
        auto bob = std::make_unique<Game>("bob");
        Pacer pacer;
        auto step = [&] {
            ann->harness.StepFrames(1);
            bob->harness.StepFrames(1);
            pacer.Wait();
        };
        // Up to 1800 frames, about 30 seconds at this pace; the final call to done catches a
        // change made by the last frame.
        auto until = [&](const std::function<bool()>& done) {
            for (int i = 0; i < 60 * 30 && !done(); ++i) step();
            return done();
        };
        bool ok = true;
        for (auto [g, name] : std::initializer_list<std::pair<Game*, const char*>>{{ann.get(), "Ann"}, {bob.get(), "Bob"}}) {
            ok = ok && g->Run("call MainMenuUI.OnlineGame") && g->Run("call OnlineGameUI.SignIn") &&
                 g->Run(std::string("call GamesService.CreateAccount ") + name + " secret-" + name);
        }
        ok = ok && until([&] { return ann->Showing("OnlineGameUI/MenuPanel/MiddlePanel") && bob->Showing("OnlineGameUI/MenuPanel/MiddlePanel"); });
        ok = ok && ann->Run("call OnlineGameUI.QuickGame") && bob->Run("call OnlineGameUI.QuickGame");
        ok = ok && until([&] { return ann->Showing("GameSetupUI") && bob->Showing("GameSetupUI"); });
        // Bob asks for the size and Ann accepts; Bob's own board changing to 7 shows that the
        // answer has reached him.
        ok = ok && bob->Run("set GameSetupUI/Panel/BoardSizeSlider " + std::to_string(kSize));
        ok = ok && until([&] { return ann->Showing("GameSetupUI/OnlineGamePanel/ChangeBoardSizePanel"); });
        ok = ok && ann->Run("call GameSetupUI.BoardSizeRequestAccept") && until([&] { return bob->game().boardSize() == kSize; });
        ok = ok && ann->Run("call GameSetupUI.Ready") && bob->Run("call GameSetupUI.Ready");
        ok = ok && until([&] {
            return ann->game().gameState == GameController::GameState::Running && bob->game().gameState == GameController::GameState::Running;
        });
        if (!ok) {
            state.SkipWithError("the two games did not reach a 7x7 match");
            break;
        }
        // Drops the frames of signing in and pairing, so frame_ms describes the match alone.
        pacer.frames.clear();

        std::vector<double> wallMs, peerFrames;
        // For 7x7 that is 98 + 14 = 112.
        const int sides = 2 * kSize * kSize + 2 * kSize;
        for (int id = 0; id < sides && ok; ++id) {
            // Ann's board alone decides the mover, which works because the loop goes on only once
            // the previous side is on both boards.
            Game& mover = ann->game().currentPlayer == ann->Me() ? *ann : *bob;
            Game& peer = &mover == ann.get() ? *bob : *ann;
            {
                engine::World::Scope scope(mover.world);
                mover.game().mSidesPanel->GetChild(static_cast<std::size_t>(id))->GetComponent<quenlit::Side>()->OnClick();
            }
            // The clock starts after OnClick has returned, and the peer is checked only between
            // paced steps, so times come in whole frames: a side that arrives during the second
            // step counts as 2 frames, about 33 ms. The wait gives up after 600 frames.
            const Clock::time_point sent = Clock::now();
            int frames = 0;
            while (!peer.Drawn(id) && frames < 60 * 10) {
                step();
                ++frames;
            }
            ok = peer.Drawn(id);
            if (!ok)
                std::fprintf(stderr, "side %d: mover %s drew it %d, turn %d, me %d/%d\n", id, mover.world.name().c_str(), mover.Drawn(id),
                             mover.game().currentPlayer, ann->Me(), bob->Me());
            wallMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            peerFrames.push_back(frames);
        }
        if (!ok) {
            state.SkipWithError("a side did not reach the other board");
            break;
        }
        const double frameMs = Quantile(pacer.frames, 0.5);
        state.counters["sides"] = static_cast<double>(wallMs.size());
        state.counters["frame_ms"] = frameMs;
        state.counters["median_ms"] = Quantile(wallMs, 0.5);
        state.counters["p99_ms"] = Quantile(wallMs, 0.99);
        state.counters["median_frames"] = Quantile(peerFrames, 0.5);
        state.counters["p99_frames"] = Quantile(peerFrames, 0.99);
        state.counters["median_x_frame"] = Quantile(wallMs, 0.5) / frameMs;
        state.counters["p99_x_frame"] = Quantile(wallMs, 0.99) / frameMs;
        bob.reset();
        ann.reset();
    }
    // Reached after a break as well. The server is destroyed by now, so its directory can go and
    // the setting must stop naming its URL.
    quenlit::Config::Set(quenlit::Config::SERVICE_URL, "ws://127.0.0.1:8080/service");
    fs::remove_all(dir);
}
// One iteration, as each pass overwrites the counters. Real time is used because the run is mostly
// sleep, which CPU time would not count.
BENCHMARK(BM_OnlineSideRoundTrip7x7)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
