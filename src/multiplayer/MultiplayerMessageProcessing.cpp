#include "multiplayer/MultiplayerMessageProcessing.h"

#include "engine/World.h"

namespace quenlit {

MultiplayerMessageProcessing& MultiplayerMessageProcessing::Instance() { return engine::World::Current().Local<MultiplayerMessageProcessing>(); }
void MultiplayerMessageProcessing::ProcessMessage(const std::string&) {}

}  // namespace quenlit
