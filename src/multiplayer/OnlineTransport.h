// The message layer's transport for online play: text goes to the room as its UTF-8
// bytes through OnlineGame, reliably when the layer says so; a list of recipients is one
// send each. A peer silent through a ping round is dropped as the service's own
// peers-disconnected notice would drop it. A bye needs nothing here: the peer leaves the
// room and the service reports that.
#pragma once

#include "multiplayer/MessageTransport.h"

namespace quenlit {

class OnlineTransport final : public MessageTransport {
public:
    void SendToAll(const std::string& text) override;
    void SendTo(const std::string& participantId, const std::string& text) override;
    void SendTo(const std::vector<std::string>& participantIds, const std::string& text) override;
    void OnPeerSilent(const std::string& participantId) override;
    void OnPeerBye(const std::string&) override {}
};

}  // namespace quenlit
