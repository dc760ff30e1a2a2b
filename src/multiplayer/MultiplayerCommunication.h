// The only way to send a message to the peers: a type code and an ordered list of
// key/value pairs. Until a transport is connected nothing leaves the device.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quenlit {

using MessagePairs = std::vector<std::pair<std::string, std::string>>;

class MultiplayerCommunication {
public:
    static constexpr int TYPE_BYE_MESSAGE = 2;
    static constexpr int TYPE_REQUEST_BOARD_SIZE_CHANGE = 31;
    static constexpr int TYPE_BOARD_SIZE_CHANGE_ACCEPTED = 32;
    static constexpr int TYPE_BOARD_SIZE_CHANGE_REJECTED = 33;
    static constexpr int TYPE_SIDE_CLICKED = 34;
    static void SendMessageToAll(int type, const MessagePairs& pairs);
};

}  // namespace quenlit
