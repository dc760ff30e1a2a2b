// The in-match chat: a button that opens and closes the conversation, a one-line input
// typed with the on-screen keyboard, lines sent to every participant, received lines shown
// (a closed panel tints the button as a new-message mark). Peer lines are shown as plain
// text, never as markup.
#pragma once

#include <string>

#include "engine/Behaviour.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace quenlit {

class Chat : public engine::Behaviour {
public:
    static constexpr const char* PLACEHOLDER = "Enter message...";
    static constexpr float LINE_HEIGHT = 48.0f;

    static Chat* Instance();
    void Awake() override;
    void OnDestroy() override;
    void Update() override;  // only while the panel is open

    // The chat root: "Panel" (with "Text" and "ScrollView"/"Viewport"/"Content") and
    // "ChatButton".
    engine::GameObject* panel = nullptr;

    void SetPanelVisibility(bool v);
    void SwitchVisibility();
    void ShowTouchKeyboard();
    void SendMessage();
    void AddMessage(const std::string& message);
    void Clear();
    bool opened() const;

private:
    void ShowChat();
    void HideChat();

    engine::Text* mText = nullptr;
    bool mKeyboardOpen = false;  // this chat opened the on-screen keyboard
    bool mUpdateOn = false;
};

}  // namespace quenlit
