#include "multiplayer/Multiplayer.h"

#include "engine/World.h"

namespace quenlit {

Multiplayer* Multiplayer::Instance() { return engine::World::Current().Instance<Multiplayer>(); }
void Multiplayer::Awake() { world().RegisterInstance(this); }
void Multiplayer::OnDestroy() { world().UnregisterInstance(this); }
void Multiplayer::OnApplicationPause(bool) {}
void Multiplayer::OnApplicationQuit() {}
MultiplayerParticipant* Multiplayer::myParticipant() { return mMyParticipant.get(); }
void Multiplayer::SetMyParticipant(const MultiplayerParticipant& p) { mMyParticipant = std::make_unique<MultiplayerParticipant>(p); }
std::string Multiplayer::hostId() { return {}; }
bool Multiplayer::allParticipantsReadyToPlay() { return false; }
bool Multiplayer::isConnectionProblemDialogActive() const { return false; }
bool Multiplayer::isHostConnectionInfoPanelActive() const { return false; }
void Multiplayer::StartMatchSetup() {}
void Multiplayer::CreateMyParticipant(const std::string&, const std::string&) {}
void Multiplayer::StartMatch() {}
void Multiplayer::SetMyParticipantReadyToPlay() {}
void Multiplayer::SetMyParticipantName(const std::string&) {}
void Multiplayer::SetMyParticipantSelectedId(int) {}
void Multiplayer::SetMyParticipantColor(int, bool) {}
int Multiplayer::GetDefaultColorIndex(int) { return 3; }
void Multiplayer::InformAboutMyParticipantName() {}
void Multiplayer::InformAboutMyParticipantColor() {}
void Multiplayer::SetParticipantSelectedPlayer(const std::string&, int) {}
void Multiplayer::ParticipantSelectedPlayerConflict(const std::string&, int) {}
void Multiplayer::SetParticipantName(const std::string&, const std::string&) {}
void Multiplayer::SetParticipantColorIndex(const std::string&, int, int) {}
void Multiplayer::ParticipantColorConflict(const std::string&) {}
void Multiplayer::RematchRequest() {}
void Multiplayer::OnParticipantConnected(const std::string& id, const std::string& name, int lastMessageId) {
    MultiplayerParticipant p(id, name, MultiplayerParticipant::Status::Connected);
    p.lastMessageId = lastMessageId;
    mParticipants.push_back(p);
    ++mConnectedParticipantsCount;
}
void Multiplayer::OnParticipantReady(const std::string&) {}
void Multiplayer::OnParticipantDisconnected(const std::string&) {}
MultiplayerParticipant* Multiplayer::GetParticipant(const std::string& id) {
    for (auto& p : mParticipants)
        if (p.id == id) return &p;
    if (mMyParticipant && mMyParticipant->id == id) return mMyParticipant.get();
    return nullptr;
}
void Multiplayer::ShowConnectionProblemDialog(const std::string&) {}
void Multiplayer::HideConnectionProblemDialog() {}
void Multiplayer::ShowHostConnectionInfoPanel() {}
void Multiplayer::SetHostConnectionInfoPanelParticipantConnected(const MultiplayerParticipant&) {}
void Multiplayer::HideHostConnectionInfoPanel() {}
void Multiplayer::InformAfterNewConnect(const std::string&) {}
void Multiplayer::LeaveMatch() { state = State::StandBy; }
void Multiplayer::Clear() {}
void Multiplayer::LogParticipant(const MultiplayerParticipant&) const {}
void Multiplayer::CheckMinParticipantsCount() {}
void Multiplayer::DisableParticipantsColors() {}

}  // namespace quenlit
