// The hello a client's game sends its host when it connects: what makes a connected device
// a participant of the host's match.
#pragma once

#include <string>

#include "multiplayer/MultiplayerMessage.h"

namespace quenlit::test {

inline std::string ClientHello(const std::string& from, const std::string& name, const std::string& host, int colorIndex = 9) {
    MessagePairs pairs = MultiplayerMessage::Header(MultiplayerMessage::TYPE_HELLO_MESSAGE, true, 0, "");
    for (auto& p : MultiplayerMessage::Hello(from, name, colorIndex, 0, host)) pairs.push_back(p);
    return MultiplayerMessage::Build(pairs);
}

}  // namespace quenlit::test
