#include "multiplayer/MultiplayerCommunication.h"

#include "engine/World.h"

namespace quenlit {

void MultiplayerCommunication::SendMessageToAll(int type, const MessagePairs& pairs) {
    std::string text;
    for (auto& [k, v] : pairs) {
        if (!text.empty()) text += ';';
        text += k + "=" + v;
    }
    engine::World::Current().Log("send", {{"to", "all"}, {"type", type}, {"text", text}});
}

}  // namespace quenlit
