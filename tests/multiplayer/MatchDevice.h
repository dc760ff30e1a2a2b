// One device of a networked match in a test: its own World with the real scene, its
// event log, and helpers to put it into a match, hand it wire text as the message layer
// would, and read what it sent. Every helper makes its World current for the call, so
// two devices can talk in one test by handing one's sent text to the other.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameController.h"
#include "engine/EventLog.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "multiplayer/MultiplayerMessageProcessing.h"
#include "scene/GameScene.h"
#include "ui/Toast.h"

namespace quenlit::test {

class MatchDevice {
public:
    using Role = Multiplayer::CommunicationRole;
    using Technology = Multiplayer::Technology;

    explicit MatchDevice(const std::string& name = "device") : world(name) {
        engine::World::Scope scope(world);
        world.screen() = {1080, 1920, 420, -2};
        world.SetFixedRate(60);
        world.log().AddSink([this](const engine::LogEvent& e) { events.push_back(e); });
        BuildGameScene(world, SceneOptions{.sounds = false});
    }

    template <class F>
    void Run(F f) {
        engine::World::Scope scope(world);
        f();
    }

    Multiplayer& mp() { return *world.Instance<Multiplayer>(); }
    GameController& gc() { return *world.Instance<GameController>(); }
    MultiplayerParticipant& me() { return *mp().myParticipantOrNull(); }

    // This device enters the setup of a match with `id` and `name` as its own, as the
    // transport leaves it: role and technology set, own id checked, the layer sending at
    // once (so every message shows as a `send` event). Wi-Fi Direct by default: the
    // client-server match without a radio under it, so the log line is the whole wire.
    void Join(Role role, const std::string& id, const std::string& name, Technology technology = Technology::Wifi) {
        Run([&] {
            gc().gameType = GameController::GameType::Multiplayer;
            Multiplayer& m = mp();
            m.technology = technology;
            m.communicationArchitecture = technology == Technology::Online ? Multiplayer::CommunicationArchitecture::PeerToPeer
                                                                           : Multiplayer::CommunicationArchitecture::ClientServer;
            m.communicationRole = role;
            m.state = Multiplayer::State::MatchSetup;
            m.myIdChecked = true;
            MultiplayerCommunication* mc = MultiplayerCommunication::Instance();
            mc->SetReliable(true);
            mc->SetRequestMessageConfirmation(false);
            m.CreateMyParticipant(id, name);
        });
    }
    void Connect(const std::string& id, const std::string& name) {
        Run([&] { mp().OnParticipantConnected(id, name); });
    }

    // Wire text of a message as the layer hands it on: id, type, then the payload.
    static std::string Wire(int type, const std::string& payload = "") {
        return "<m><_i>4</_i><_t>" + std::to_string(type) + "</_t>" + payload + "</m>";
    }
    void Receive(const std::string& text) {
        Run([&] { MultiplayerMessageProcessing::Instance().ProcessMessage(text); });
    }

    void Frames(int n) {
        Run([&] {
            for (int i = 0; i < n; ++i) {
                world.Step(1.0f / 60);
                world.input().NewFrame();
            }
        });
    }

    std::vector<engine::LogEvent> Events(const std::string& ev, std::size_t since = 0) const {
        std::vector<engine::LogEvent> out;
        for (std::size_t i = since; i < events.size(); ++i)
            if (events[i].ev == ev) out.push_back(events[i]);
        return out;
    }
    static std::string Field(const engine::LogEvent& e, const char* key) {
        const engine::LogValue* v = e.Find(key);
        return v ? engine::ValueText(*v) : "<none>";
    }
    // The sent wire texts (from `since` on), parsed; only those of `type` when it is given.
    std::vector<MultiplayerMessage> Sent(int type = -1, std::size_t since = 0) const {
        std::vector<MultiplayerMessage> out;
        for (const engine::LogEvent& e : Events("send", since)) {
            MultiplayerMessage m;
            EXPECT_EQ(MultiplayerMessage::Parse(Field(e, "text"), true, m), "") << Field(e, "text");
            if (type < 0 || m.type() == type) out.push_back(m);
        }
        return out;
    }
    std::vector<std::string> SentTexts(std::size_t since = 0) const {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : Events("send", since)) out.push_back(Field(e, "text"));
        return out;
    }
    // Error codes reported by that class (from `since` on).
    std::vector<std::string> Errors(const std::string& script, std::size_t since = 0) const {
        std::vector<std::string> out;
        for (const engine::LogEvent& e : Events("error", since))
            if (Field(e, "script") == script) out.push_back(Field(e, "code"));
        return out;
    }
    // Every toast asked for so far, once the queue has shown them all.
    std::vector<std::string> Toasts(std::size_t since = 0) {
        for (int guard = 0; guard < 40; ++guard) {
            Toast* t = world.Instance<Toast>();
            if (!t || (!t->isShowing() && t->waiting() == 0)) break;
            Frames(60);
        }
        std::vector<std::string> out;
        for (const engine::LogEvent& e : Events("toast", since)) out.push_back(Field(e, "text"));
        return out;
    }
    std::size_t Mark() const { return events.size(); }

    // Hands every text this device sent from `since` on to `to`, in order.
    void DeliverTo(MatchDevice& to, std::size_t since) const {
        for (const std::string& text : SentTexts(since)) to.Receive(text);
    }

    std::vector<engine::LogEvent> events;  // before the World: it logs while it winds down
    engine::World world;
};

}  // namespace quenlit::test
