// A whole two-device match over the simulated Bluetooth radio, 15x15 (480 sides), from
// hosting to the last box, through the real screens and message layer on both devices.
// Reports the simulated seconds the match took alongside the wall time; with loss and
// duplication too. The yardstick is BM_Baseline_ThousandShortStrings in this binary.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GameController.h"
#include "core/Side.h"
#include "engine/GameObject.h"
#include "engine/Slider.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "platform/bluetooth/SimulatedRadio.h"
#include "scene/GameScene.h"
#include "scene/Operations.h"

namespace {

using quenlit::GameController;
using quenlit::Multiplayer;
using quenlit::platform::SimulatedRadio;

// Plays whole matches between two worlds in one process without waiting on real time: Match owns
// the radio and both devices, and moves all three by the same 1/60 s each frame. Play drives the
// screens through named operations and runs frames until the outcome it needs shows on a device.
// RunMatch builds a new Match for each iteration and turns its totals into counters. A wait that
// runs out makes Play return false, which ends the benchmark with an error.
constexpr float FRAME = 1.0f / 60.0f;

struct Match {
    explicit Match(std::uint64_t seed, SimulatedRadio::Faults faults) : radio(seed, faults) {
        radio.Install();
        for (const char* name : {"Alice", "Bob"}) {
            devices.push_back(std::make_unique<engine::World>(name));
            engine::World& w = *devices.back();
            engine::World::Scope scope(w);
            quenlit::BuildGameScene(w, quenlit::SceneOptions{.sounds = false});
            radio.AddDevice(w, std::string(name) == "Alice" ? "0A:00:00:00:00:01" : "0A:00:00:00:00:02", name);
        }
        radio.Pair("0A:00:00:00:00:01", "0A:00:00:00:00:02");
    }
    // Removes the client before the host, while the radio still exists; a vector alone does not
    // promise that order.
    ~Match() {
        while (!devices.empty()) devices.pop_back();
    }
    engine::World& host() { return *devices[0]; }
    engine::World& client() { return *devices[1]; }
    static GameController& Game(engine::World& w) { return *w.Instance<GameController>(); }
    static Multiplayer& Mp(engine::World& w) { return *w.Instance<Multiplayer>(); }

    void Call(engine::World& w, const std::string& op, std::vector<std::string> args = {}) {
        engine::World::Scope scope(w);
        quenlit::Operations::Get().Call(op, args);
    }
    // The radio moves first, then the host, then the client, so the order within a frame is fixed.
    void Frame() {
        radio.Advance(FRAME);
        for (auto& w : devices) w->Step(FRAME);
        seconds += FRAME;
    }
    // The limit is in simulated seconds: 120 allows about 7200 frames. The test comes before each
    // frame, so a condition that already holds costs none, and once more after the last.
    template <class F>
    bool Until(F done, double limit = 120) {
        for (double t = 0; t < limit; t += FRAME) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    // Host, join, board size 15 agreed, ready, then every side: whoever's turn it is draws
    // the first open side and the next move waits until both boards have it.
    bool Play() {
        Call(host(), "MainMenuUI.BluetoothGame");
        Call(host(), "BluetoothUI.StartHost");
        Call(client(), "MainMenuUI.BluetoothGame");
        Call(client(), "BluetoothUI.ShowDiscoveryPanel");
        // Half a simulated second between opening the discovery panel and picking entry 0.
        for (int i = 0; i < 30; ++i) Frame();
        Call(client(), "BluetoothUI.OnPairedDeviceClick", {"0"});
        if (!Until([&] { return Mp(client()).myIdChecked; })) return false;
        Call(host(), "BluetoothUI.HostStartGame");
        if (!Until([&] { return Mp(client()).state == Multiplayer::State::Connected; })) return false;
        // The client asks for 15x15 and the host agrees, as on the setup screen.
        {
            engine::World::Scope scope(client());
            client().Find("Scene/Canvas/GameSetupUI/Panel/BoardSizeSlider")->GetComponent<engine::Slider>()->SetValue(15);
        }
        Call(client(), "GameSetupUI.BoardSizeDragEnd");
        // Looked up once, then polled: the object must exist while still hidden, as a null here
        // fails the match at once.
        engine::GameObject* request = host().Find("Scene/Canvas/GameSetupUI/OnlineGamePanel/ChangeBoardSizePanel");
        if (!request || !Until([&] { return request->activeInHierarchy(); })) return false;
        Call(host(), "GameSetupUI.BoardSizeRequestAccept");
        if (!Until([&] { return Game(client()).boardSize() == 15; })) return false;
        Call(host(), "GameSetupUI.Ready");
        Call(client(), "GameSetupUI.Ready");
        if (!Until([&] { return Game(host()).gameState == GameController::GameState::Running && Game(client()).gameState == GameController::GameState::Running; }))
            return false;
        while (Game(host()).gameState == GameController::GameState::Running) {
            engine::World* mover = nullptr;
            // selectedPlayerId counts from 1 and currentPlayer from 0, so id 2 moves when
            // currentPlayer is 1. Each device is judged by its own board; if neither matches,
            // mover stays null and the match fails.
            for (auto& w : devices)
                if (Mp(*w).myParticipantOrNull()->selectedPlayerId - 1 == Game(*w).currentPlayer) mover = w.get();
            if (!mover || !Until([&] { return !Game(*mover).ignoreInput; })) return false;
            int id = -1;
            {
                engine::World::Scope scope(*mover);
                GameController& gc = Game(*mover);
                for (int s = 0; s < gc.sideCount() && id < 0; ++s)
                    if (!gc.side(s)->clicked()) id = s;
                if (id < 0) return false;
                gc.side(id)->OnClick();
            }
            // Without this wait the next mover could be chosen while the two boards still differ.
            if (!Until([&] { return Game(host()).side(id)->clicked() && Game(client()).side(id)->clicked(); })) return false;
            ++moves;
        }
        // The host's loop has ended; the client must have ended too, with no further frames given
        // to it.
        return Game(client()).gameState == GameController::GameState::Ended;
    }

    SimulatedRadio radio;
    std::vector<std::unique_ptr<engine::World>> devices;
    double seconds = 0;
    int moves = 0;
};

void RunMatch(benchmark::State& state, SimulatedRadio::Faults faults) {
    double simulated = 0;
    int moves = 0;
    // Seeds run 1, 2, 3 and so on, so each iteration has its own and a repeated run gets the same
    // ones.
    std::uint64_t seed = 1;
    for (auto _ : state) {
        Match m(seed++, faults);
        if (!m.Play()) {
            state.SkipWithError("the match did not finish");
            return;
        }
        simulated += m.seconds;
        moves = m.moves;
    }
    // Simulated seconds are averaged over the iterations, while moves is the count of the last
    // match.
    state.counters["simulated_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
    state.counters["moves"] = moves;
}

void BM_BluetoothMatch15_CleanLink(benchmark::State& state) { RunMatch(state, {}); }
BENCHMARK(BM_BluetoothMatch15_CleanLink)->Unit(benchmark::kMillisecond);

void BM_BluetoothMatch15_LossAndDuplicates(benchmark::State& state) {
    RunMatch(state, SimulatedRadio::Faults{.drop = 0.1, .duplicate = 0.1, .minDelay = 0.01, .maxDelay = 0.2});
}
BENCHMARK(BM_BluetoothMatch15_LossAndDuplicates)->Unit(benchmark::kMillisecond);

}  // namespace
