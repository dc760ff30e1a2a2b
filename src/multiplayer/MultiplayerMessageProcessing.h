// Turns one received, accepted message into its effect on the match: participants
// joining, readying, dropping or renaming, player-number and colour choices and their
// conflicts, the start of the match, rematches, chat, board-size negotiation and the
// opponent's sides. Runs after the message layer has confirmed, de-duplicated and ordered
// the message. Holds no state; one per World, made on first use.
#pragma once

#include <string>

namespace quenlit {

class MultiplayerMessageProcessing {
public:
    static MultiplayerMessageProcessing& Instance();
    void ProcessMessage(const std::string& message);
};

}  // namespace quenlit
