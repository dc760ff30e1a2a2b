// The only way to send a message to the peers: a type code and an ordered list of
// key/value pairs (type codes and keys: MultiplayerMessage). Until a transport is connected nothing leaves the device.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quenlit {

using MessagePairs = std::vector<std::pair<std::string, std::string>>;

class MultiplayerCommunication {
public:
    static void SendMessageToAll(int type, const MessagePairs& pairs);
};

}  // namespace quenlit
