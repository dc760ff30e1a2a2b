#include "multiplayer/MultiplayerCommunication.h"

#include "engine/World.h"
#include "multiplayer/MultiplayerMessage.h"

namespace quenlit {

MultiplayerCommunication* MultiplayerCommunication::Instance() { return engine::World::Current().Instance<MultiplayerCommunication>(); }
void MultiplayerCommunication::Awake() { world().RegisterInstance(this); }
void MultiplayerCommunication::OnDestroy() { world().UnregisterInstance(this); }
void MultiplayerCommunication::Update() {}
void MultiplayerCommunication::SetRequestMessageConfirmation(bool v) { mRequestMessageConfirmation = v; }
void MultiplayerCommunication::SendMessageToAll(int type, const MessagePairs& data) {
    MessagePairs pairs = PrepareMessage(type, true);
    pairs.insert(pairs.end(), data.begin(), data.end());
    world().Log("send", {{"to", "all"}, {"text", BuildMessage(pairs)}});
}
void MultiplayerCommunication::SendMessage(const std::string&, int, const MessagePairs&) {}
void MultiplayerCommunication::OnMessageReceived(const std::string&, const std::string&) {}
void MultiplayerCommunication::StartPingConnectionCheck() {}
void MultiplayerCommunication::ClearDisconnectedParticipantMessageQueue(const std::string&) {}
void MultiplayerCommunication::Clear() {}
MessagePairs MultiplayerCommunication::PrepareMessage(int type, bool withMessageId) {
    if (withMessageId) ++mLastMessageId;
    return MultiplayerMessage::Header(type, mReliable, withMessageId ? mLastMessageId : 0, "");
}
std::string MultiplayerCommunication::BuildMessage(const MessagePairs& pairs) { return MultiplayerMessage::Build(pairs); }
std::vector<std::uint8_t> MultiplayerCommunication::GetBytes(const std::string& text) { return {text.begin(), text.end()}; }
std::string MultiplayerCommunication::GetString(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace quenlit
