#include "multiplayer/Chat.h"

#include "engine/World.h"

namespace quenlit {

Chat* Chat::Instance() { return engine::World::Current().Instance<Chat>(); }
void Chat::Awake() { world().RegisterInstance(this); }
void Chat::OnDestroy() { world().UnregisterInstance(this); }
void Chat::Update() {}
void Chat::SetPanelVisibility(bool) {}
void Chat::SwitchVisibility() {}
void Chat::ShowTouchKeyboard() {}
void Chat::SendMessage() {}
void Chat::AddMessage(const std::string&) {}
void Chat::Clear() {}
bool Chat::opened() const { return false; }
void Chat::ShowChat() {}
void Chat::HideChat() {}

}  // namespace quenlit
