#include "multiplayer/Multiplayer.h"

#include "engine/World.h"

namespace quenlit {

Multiplayer* Multiplayer::Instance() { return engine::World::Current().Instance<Multiplayer>(); }
void Multiplayer::Awake() { world().RegisterInstance(this); }
void Multiplayer::OnDestroy() { world().UnregisterInstance(this); }

int Multiplayer::connectedParticipantsCount() const {
    int n = 0;
    for (auto& p : participants)
        if (p.status == MultiplayerParticipant::Status::Connected) ++n;
    return n;
}

void Multiplayer::LeaveMatch() { state = State::StandBy; }

void Multiplayer::RematchRequest() {}

}  // namespace quenlit
