// Feeds arbitrary peer text to a hosting device's message layer, with the whole game
// behind it: parsing, confirmations, relays, ordering, the handlers and the board. Input is
// a run of NUL-separated messages; each one's first byte picks the sender (one of two
// clients or an unknown device) and whether a few seconds pass after it, so time-outs,
// repeats and ping rounds run too. Nothing a peer sends may crash us or leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/GameController.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerParticipant.h"
#include "scene/GameScene.h"

namespace {

using quenlit::GameController;
using quenlit::Multiplayer;
using quenlit::MultiplayerCommunication;
using quenlit::MultiplayerParticipant;

const char* const SENDERS[] = {"11:11:11:11:11:11", "22:22:22:22:22:22", "33:33:33:33:33:33"};

struct Device {
    Device() {
        engine::World::Scope scope(world);
        quenlit::BuildGameScene(world, quenlit::SceneOptions{.sounds = false});
        world.Step(0);
    }
    engine::World world{"fuzzed-host"};
};

// A host in a started match with two clients, a 3x3 game running.
void SetUp(bool gameRunning) {
    Multiplayer* mp = Multiplayer::Instance();
    MultiplayerCommunication* mc = MultiplayerCommunication::Instance();
    mp->Clear();
    mp->technology = Multiplayer::Technology::Bluetooth;
    mp->communicationArchitecture = Multiplayer::CommunicationArchitecture::ClientServer;
    mp->communicationRole = Multiplayer::CommunicationRole::Server;
    MultiplayerParticipant me("0A:0A:0A:0A:0A:0A", "Host", MultiplayerParticipant::Status::Connected);
    me.selectedPlayerId = 1;
    me.colorIndex = 14;
    mp->SetMyParticipant(me);
    mp->OnParticipantConnected(SENDERS[0], "Bob");
    mp->OnParticipantConnected(SENDERS[1], "Carol");
    mp->myIdChecked = true;
    mp->state = Multiplayer::State::Connected;
    mc->SetReliable(true);
    mc->SetRequestMessageConfirmation(true);
    GameController* gc = GameController::Instance();
    gc->gameType = GameController::GameType::Multiplayer;
    if (gameRunning) {
        gc->SetBoardSize(3);
        gc->StartGame();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Device* device = new Device();  // one scene for the whole run, reset per input
    engine::World::Scope scope(device->world);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    SetUp(!input.empty() && (input[0] & 0x40));
    MultiplayerCommunication* mc = MultiplayerCommunication::Instance();
    while (!input.empty()) {
        std::size_t end = input.find('\0');
        std::string_view chunk = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (chunk.empty()) continue;
        unsigned char head = static_cast<unsigned char>(chunk[0]);
        if (MultiplayerCommunication* layer = MultiplayerCommunication::Instance())
            layer->OnMessageReceived(SENDERS[head % 3], std::string(chunk.substr(1)));
        // Two frames, or 3.5 s in tenths: past a time-out, a repeat and a ping round.
        if (head & 0x80)
            for (int i = 0; i < 35; ++i) device->world.Step(0.1f);
        else
            for (int i = 0; i < 2; ++i) device->world.Step(1.0f / 60);
    }
    for (int i = 0; i < 8 && mc && !mc->inbox().empty(); ++i) device->world.Step(1.0f / 60);
    return 0;
}
