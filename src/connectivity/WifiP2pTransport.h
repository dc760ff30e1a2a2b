// The message layer's transport over the Wi-Fi Direct bridge: text goes out through the
// plugin; a peer silent through a ping round, or one that said bye to this host, is
// handed to the bridge's peer-disconnect handling (the group does not report a client
// that left on its own). The group names a peer by its address only, so its hello names it.
#pragma once

#include "multiplayer/MessageTransport.h"

namespace quenlit {

class WifiP2pTransport final : public MessageTransport {
public:
    void SendToAll(const std::string& text) override;
    void SendTo(const std::string& participantId, const std::string& text) override;
    void SendTo(const std::vector<std::string>& participantIds, const std::string& text) override;
    void OnPeerSilent(const std::string& participantId) override;
    void OnPeerBye(const std::string& participantId) override;
    bool namesPeersByHello() const override { return true; }
};

}  // namespace quenlit
