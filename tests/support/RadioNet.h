// Several devices in one process, each the real game with its whole scene, joined by the
// simulated Bluetooth radio. A frame advances the radio and then every device in turn,
// so messages in flight, repeats and time-outs all run on one simulated clock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GameController.h"
#include "core/Side.h"
#include "engine/Narrow.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "platform/bluetooth/SimulatedRadio.h"
#include "support/HarnessDevice.h"

namespace quenlit::test {

class RadioNet {
public:
    static constexpr float FRAME = 1.0f / 60.0f;

    explicit RadioNet(std::uint64_t seed, platform::SimulatedRadio::Faults faults = {}) : radio(seed, faults) { radio.Install(); }
    // Devices go in reverse order: each one's scope restores the World current before it.
    ~RadioNet() {
        while (!devices.empty()) devices.pop_back();
    }

    HarnessDevice& Add(const std::string& address, const std::string& name, platform::SimulatedRadio::DeviceOptions options = {}) {
        devices.push_back(std::make_unique<HarnessDevice>());
        HarnessDevice& d = *devices.back();
        radio.AddDevice(*d.world, address, name, options);
        return d;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            radio.Advance(FRAME);
            for (auto& d : devices) d->world->Step(FRAME);
        }
        seconds += engine::Narrow<float>(n) * FRAME;
    }

    // Steps until `done` holds; false after `limit` simulated seconds.
    bool Until(const std::function<bool()>& done, double limit = 30) {
        for (double waited = 0; waited < limit; waited += FRAME) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    // Runs harness lines on one device, with that device current. A `call` steps only that
    // device one frame; the others catch up on the next Frames. Returns the line that
    // failed and why, or "".
    std::string Do(HarnessDevice& d, std::initializer_list<std::string> lines) {
        engine::World::Scope scope(*d.world);
        return d.Try(lines);
    }

    template <class F>
    static auto On(HarnessDevice& d, F f) {
        engine::World::Scope scope(*d.world);
        return f();
    }

    static GameController& Game(HarnessDevice& d) { return *d.world->Instance<GameController>(); }
    static Multiplayer& Match(HarnessDevice& d) { return *d.world->Instance<Multiplayer>(); }

    // This device's player (0 or 1) in the running game, or -1 when it has none.
    static int LocalPlayer(HarnessDevice& d) {
        MultiplayerParticipant* me = Match(d).myParticipantOrNull();
        return me ? me->selectedPlayerId - 1 : -1;
    }

    bool AllDrawn(int sideId) {
        for (auto& d : devices)
            if (Game(*d).gameState != GameController::GameState::Menu && !Game(*d).side(sideId)->clicked()) return false;
        return true;
    }

    platform::SimulatedRadio radio;
    std::vector<std::unique_ptr<HarnessDevice>> devices;
    double seconds = 0;
};

}  // namespace quenlit::test
