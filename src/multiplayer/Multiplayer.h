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

    static Multiplayer* Instance();
    void Awake() override;
    void OnDestroy() override;

    MultiplayerParticipant myParticipant;
    std::vector<MultiplayerParticipant> participants;
    State state = State::StandBy;

    int connectedParticipantsCount() const;
    void LeaveMatch();
    void RematchRequest();
};

}  // namespace quenlit
