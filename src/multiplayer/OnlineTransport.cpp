/*
 * Carries the match's outgoing text to the online room: text becomes bytes, and OnlineGame passes
 * them to the service. A peer that has gone silent is handed to OnlineGame as if the service had
 * reported it disconnected.
 */
#include "multiplayer/OnlineTransport.h"

#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/OnlineGame.h"

namespace quenlit {

namespace {

// Asked anew for each send; without a MultiplayerCommunication the answer is reliable.
bool Reliable() {
    MultiplayerCommunication* mc = MultiplayerCommunication::Instance();
    return !mc || mc->reliable();
}

}  // namespace

void OnlineTransport::SendToAll(const std::string& text) {
    OnlineGame::Instance().SendMessageToAll(Reliable(), MultiplayerCommunication::GetBytes(text));
}

void OnlineTransport::SendTo(const std::string& participantId, const std::string& text) {
    OnlineGame::Instance().SendMessage(Reliable(), participantId, MultiplayerCommunication::GetBytes(text));
}

void OnlineTransport::SendTo(const std::vector<std::string>& participantIds, const std::string& text) {
    OnlineGame::Instance().SendMessage(Reliable(), participantIds, MultiplayerCommunication::GetBytes(text));
}

void OnlineTransport::OnPeerSilent(const std::string& participantId) { OnlineGame::Instance().OnPeersDisconnected({participantId}); }

}  // namespace quenlit
