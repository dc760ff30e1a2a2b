/*
 * Passes the message layer's calls on to the current World's WifiP2p, which takes the participant
 * id as the peer's address.
 */
#include "connectivity/WifiP2pTransport.h"

#include "connectivity/WifiP2p.h"

namespace quenlit {

void WifiP2pTransport::SendToAll(const std::string& text) { WifiP2p::Instance().SendMessageToAll(text); }

void WifiP2pTransport::SendTo(const std::string& participantId, const std::string& text) {
    WifiP2p::Instance().SendMessage(participantId, text);
}

void WifiP2pTransport::SendTo(const std::vector<std::string>& participantIds, const std::string& text) {
    WifiP2p::Instance().SendMessage(participantIds, text);
}

// Silence and a bye end the same way: the bridge handles both as a lost peer.
void WifiP2pTransport::OnPeerSilent(const std::string& participantId) { WifiP2p::Instance().OnPeerDisconnected(participantId); }

void WifiP2pTransport::OnPeerBye(const std::string& participantId) { WifiP2p::Instance().OnPeerDisconnected(participantId); }

}  // namespace quenlit
