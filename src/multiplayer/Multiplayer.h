// The match record of a networked game: this device's participant and the others, and
// the one way out of a match. One-device games never touch it beyond the checks below;
// the networked match fills in the rest.
#pragma once

#include <vector>

#include "engine/Behaviour.h"
#include "multiplayer/MultiplayerParticipant.h"

namespace quenlit {

class Multiplayer : public engine::Behaviour {
public:
    enum class State { StandBy = 0, Connected = 1, MatchSetup = 2, LeavingMatch = 3 };
    enum class Technology { Online = 0, Bluetooth = 1, Wifi = 2 };
    enum class CommunicationArchitecture { ClientServer = 0, PeerToPeer = 1 };
    enum class CommunicationRole { Client = 0, Server = 1, None = 2 };

    static Multiplayer* Instance();
    void Awake() override;
    void OnDestroy() override;

    MultiplayerParticipant myParticipant;
    std::vector<MultiplayerParticipant> participants;
    State state = State::StandBy;
    Technology technology = Technology::Online;
    CommunicationArchitecture communicationArchitecture = CommunicationArchitecture::ClientServer;
    CommunicationRole communicationRole = CommunicationRole::Client;

    int connectedParticipantsCount() const;
    void LeaveMatch();
    void RematchRequest();
};

}  // namespace quenlit
