// What the message layer needs of a transport: carry finished message text to every
// peer, to one or to a list, and hear two things the layer learns about a peer (it stayed
// silent through a ping round; it said bye to this host). The match picks the transport
// for its technology; the layer never asks which technology it is. Implementations only
// carry text: they do not read it, queue it or confirm it.
#pragma once

#include <string>
#include <vector>

namespace quenlit {

class MessageTransport {
public:
    virtual ~MessageTransport() = default;

    virtual void SendToAll(const std::string& text) = 0;
    virtual void SendTo(const std::string& participantId, const std::string& text) = 0;
    virtual void SendTo(const std::vector<std::string>& participantIds, const std::string& text) = 0;
    // A peer that did not answer a ping round: the transport's own disconnect handling.
    virtual void OnPeerSilent(const std::string& participantId) = 0;
    // A client said bye to this host. A link that reports its own drops ignores it.
    virtual void OnPeerBye(const std::string& participantId) = 0;
    // The link knows a peer only by its address, so the name in its hello is the one shown.
    virtual bool namesPeersByHello() const { return false; }
};

}  // namespace quenlit
