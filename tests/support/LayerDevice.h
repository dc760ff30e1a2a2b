// One device for message-layer tests: the real scene on a fixed 60 Hz clock, a Bluetooth
// match set up directly (role, own participant, peers), peer text fed straight into the
// layer, and the wire read back from the `send` events.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameController.h"
#include "engine/EventLog.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerParticipant.h"
#include "scene/GameScene.h"
#include "scene/SingleplayerStart.h"

namespace quenlit::test {

class LayerDevice {
public:
    struct Sent {
        std::string to, text;
        bool operator==(const Sent&) const = default;
    };

    explicit LayerDevice(Multiplayer::CommunicationRole role, const std::string& myId = "AA:AA:AA:AA:AA:AA", bool idChecked = true) {
        world->screen() = {1080, 1920, 420, -2};
        world->SetFixedRate(60);
        world->log().AddSink([this](const engine::LogEvent& e) { events.push_back(e); });
        BuildGameScene(*world, SceneOptions{.sounds = false});
        world->Step(0);
        mp = Multiplayer::Instance();
        mc = MultiplayerCommunication::Instance();
        mp->technology = Multiplayer::Technology::Bluetooth;
        mp->communicationArchitecture = Multiplayer::CommunicationArchitecture::ClientServer;
        mp->communicationRole = role;
        MultiplayerParticipant me(myId, role == Multiplayer::CommunicationRole::Server ? "Host" : "Me",
                                  MultiplayerParticipant::Status::Connected);
        me.selectedPlayerId = role == Multiplayer::CommunicationRole::Server ? 1 : 2;
        me.colorIndex = role == Multiplayer::CommunicationRole::Server ? 14 : 21;
        mp->SetMyParticipant(me);
        mp->myIdChecked = idChecked;
        mp->state = Multiplayer::State::Connected;
        mc->SetReliable(true);
        mc->SetRequestMessageConfirmation(true);
    }

    void AddPeer(const std::string& id, const std::string& name, int lastMessageId = 0) {
        mp->OnParticipantConnected(id, name, lastMessageId);
    }
    // A one-device board, so a handled type 34 shows as a `side` event and nothing is echoed.
    void StartBoard(int size = 3) {
        engine::World::Scope current(*world);
        ASSERT_TRUE(StartSingleplayerGame(size, false, false));
    }

    // A networked game on a board of that size: sides from peers are drawn for the player
    // on turn, this device's own go out as type 34.
    void StartMatchGame(int size = 3) {
        engine::World::Scope current(*world);
        StartBoard(size);
        GameController* gc = GameController::Instance();
        gc->gameType = GameController::GameType::Multiplayer;
        gc->StartGame();
    }

    void Receive(const std::string& from, const std::string& text) { mc->OnMessageReceived(from, text); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.0f / 60);
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }

    // The wire as the layer logged it, from event `from` on.
    std::vector<Sent> Sends(std::size_t from = 0) const {
        std::vector<Sent> out;
        for (std::size_t i = from; i < events.size(); ++i)
            if (events[i].ev == "send") out.push_back({Str(events[i], "to"), Str(events[i], "text")});
        return out;
    }
    std::size_t Mark() const { return events.size(); }
    std::vector<engine::LogEvent> Events(const std::string& ev, std::size_t from = 0) const {
        std::vector<engine::LogEvent> out;
        for (std::size_t i = from; i < events.size(); ++i)
            if (events[i].ev == ev) out.push_back(events[i]);
        return out;
    }
    // Codes the message layer and its handlers reported (a transport's own reports left out).
    std::vector<std::string> ErrorCodes(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : Events("error", from)) {
            std::string script = Str(e, "script");
            if (script == "MultiplayerCommunication" || script == "MultiplayerMessageProcessing") out.push_back(Str(e, "code"));
        }
        return out;
    }
    std::vector<int> DrawnSides(std::size_t from = 0) const {
        std::vector<int> out;
        for (const engine::LogEvent& e : Events("side", from)) out.push_back(std::stoi(Str(e, "id")));
        return out;
    }
    // The text of the connection-problem dialog as last shown, if it is showing.
    std::optional<std::string> DialogText() const {
        if (!mp->isConnectionProblemDialogActive()) return std::nullopt;
        for (std::size_t i = events.size(); i-- > 0;)
            if (events[i].ev == "dialog" && Str(events[i], "name") == "connectionProblemPanel") return Str(events[i], "text");
        return std::string();
    }
    MultiplayerParticipant* Peer(const std::string& id) const { return mp->GetParticipant(id); }

    static std::string Str(const engine::LogEvent& e, const char* key) {
        const engine::LogValue* v = e.Find(key);
        return v ? engine::ValueText(*v) : std::string();
    }

    std::unique_ptr<engine::World> world = std::make_unique<engine::World>("layer-device");
    engine::World::Scope scope{*world};
    std::vector<engine::LogEvent> events;
    Multiplayer* mp = nullptr;
    MultiplayerCommunication* mc = nullptr;
};

}  // namespace quenlit::test
