// One device in a networked match: its id (a device address or a games-service id),
// name, chosen player number (1 or 2, 0 = none), colour, status and readiness.
#pragma once

#include <string>

#include "engine/Math.h"

namespace quenlit {

struct MultiplayerParticipant {
    enum class Status { Connected = 0, Disconnected = 1 };

    std::string id;
    std::string name;
    int selectedPlayerId = 0;
    int colorIndex = -1;
    engine::Color color;
    Status status = Status::Connected;
    long long lastMessageId = 0;
    bool readyToPlay = false;
};

}  // namespace quenlit
