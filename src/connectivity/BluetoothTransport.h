// The message layer's transport over the Bluetooth bridge: text goes out through the
// plugin; a peer silent through a ping round is handed to the bridge's disconnect
// handling. A bye needs nothing here: the radio reports the dropped link itself.
#pragma once

#include "multiplayer/MessageTransport.h"

namespace quenlit {

class BluetoothTransport final : public MessageTransport {
public:
    void SendToAll(const std::string& text) override;
    void SendTo(const std::string& participantId, const std::string& text) override;
    void SendTo(const std::vector<std::string>& participantIds, const std::string& text) override;
    void OnPeerSilent(const std::string& participantId) override;
    void OnPeerBye(const std::string&) override {}
};

}  // namespace quenlit
