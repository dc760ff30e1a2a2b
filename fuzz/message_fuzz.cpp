// Feeds arbitrary peer bytes to the message parser: it must answer with a code, never crash,
// and whatever it accepts must survive a rebuild and a second parse unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "multiplayer/MultiplayerMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quenlit::MultiplayerMessage;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool reliable : {true, false}) {
        MultiplayerMessage msg;
        if (!MultiplayerMessage::Parse(text, reliable, msg).empty()) continue;
        MultiplayerMessage again;
        if (!MultiplayerMessage::Parse(MultiplayerMessage::Build(msg.pairs()), reliable, again).empty() ||
            again.pairs() != msg.pairs() || again.type() != msg.type() || again.id() != msg.id())
            std::abort();
    }
    return 0;
}
