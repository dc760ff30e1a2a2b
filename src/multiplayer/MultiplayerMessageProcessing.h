// Turns one received, accepted message into its effect on the match: participants
// joining, readying, dropping or renaming, player-number and colour choices and their
// conflicts, the start of the match, rematches, chat, board-size negotiation and the
// opponent's sides. Runs after the message layer has confirmed, de-duplicated and ordered
// the message, and takes it already parsed. Each type has one small handler in a table;
// a type without one has no effect. Holds no state; one per World, made on first use.
#pragma once

#include <string>

namespace quenlit {

class MultiplayerMessage;

class MultiplayerMessageProcessing {
public:
    static MultiplayerMessageProcessing& Instance();
    // `authorId` is the participant that wrote the message, as the layer established it
    // (empty when unknown, as for text handed in directly).
    void ProcessMessage(const MultiplayerMessage& message, const std::string& authorId = std::string());
    // The same for message text (parsed here; text that does not parse is reported).
    void ProcessMessage(const std::string& message);
};

}  // namespace quenlit
