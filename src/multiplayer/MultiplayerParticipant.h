// One device in a networked match: its id (a device address or a games-service id),
// name, chosen player number (1 or 2, 0 = none), colour, status, the last counted
// message id handled from it, and readiness.
#pragma once

#include <string>
#include <utility>

#include "engine/Math.h"

namespace quenlit {

struct MultiplayerParticipant {
    enum class Status { Connected = 0, Disconnected = 1 };

    MultiplayerParticipant() = default;
    MultiplayerParticipant(std::string id_, std::string name_, Status status_)
        : id(std::move(id_)), name(std::move(name_)), status(status_) {}

    std::string id;
    std::string name;
    int selectedPlayerId = 0;
    int colorIndex = -1;
    engine::Color color;
    Status status = Status::Connected;
    int lastMessageId = 0;
    bool readyToPlay = false;
};

}  // namespace quenlit
