// Joins the message layers of several LayerDevices in memory: each device's transport
// puts its text on one shared wire, and the wire reaches the addressees' inboxes when the
// link is pumped. Frames step every device on its own fixed clock and then pump, so two
// or three real layers talk with no radio and no wall time. `lose` may drop chosen texts.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "multiplayer/MessageTransport.h"
#include "support/LayerDevice.h"

namespace quenlit::test {

class MemoryLink {
public:
    struct InFlight {
        std::string from, to, text;
    };

    // Puts `device` on the link under its own participant id. Everything it sends to all
    // goes to every other device on the link.
    void Join(LayerDevice& device) {
        engine::World::Scope scope(*device.world);
        mMembers.push_back({&device, device.mp->myParticipantOrNull()->id});
        device.mp->SetTransport(Multiplayer::Technology::Bluetooth, std::make_unique<End>(*this, mMembers.back().id));
    }

    // Every text in flight reaches its addressee's inbox, in the order it was sent.
    void Pump() {
        std::vector<InFlight> wire;
        wire.swap(mWire);
        for (const InFlight& m : wire) {
            if (lose && lose(m)) continue;
            for (const Member& member : mMembers)
                if (member.id == m.to) {
                    engine::World::Scope scope(*member.device->world);
                    member.device->Receive(m.from, m.text);
                }
        }
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            for (const Member& m : mMembers) m.device->Frames(1);
            Pump();
        }
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }

    std::function<bool(const InFlight&)> lose;

private:
    struct Member {
        LayerDevice* device;
        std::string id;
    };

    class End final : public MessageTransport {
    public:
        End(MemoryLink& link, std::string id) : mLink(link), mId(std::move(id)) {}
        void SendToAll(const std::string& text) override {
            for (const Member& m : mLink.mMembers)
                if (m.id != mId) SendTo(m.id, text);
        }
        void SendTo(const std::string& to, const std::string& text) override { mLink.mWire.push_back({mId, to, text}); }
        void SendTo(const std::vector<std::string>& to, const std::string& text) override {
            for (const std::string& id : to) SendTo(id, text);
        }
        void OnPeerSilent(const std::string&) override {}
        void OnPeerBye(const std::string&) override {}

    private:
        MemoryLink& mLink;
        std::string mId;
    };

    std::vector<Member> mMembers;
    std::vector<InFlight> mWire;
};

}  // namespace quenlit::test
