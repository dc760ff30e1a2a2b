// The in-match chat: a button that opens and closes the conversation, a one-line input
// typed with the on-screen keyboard, lines sent to every participant, received lines shown
// (a closed panel tints the button as a new-message mark). Peer lines are shown as plain
// text, never as markup.
#pragma once

#include <string>

#include <cstddef>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class GameObject;
class ScrollRect;
class Text;
}  // namespace engine

namespace quenlit {

class Chat : public engine::Behaviour {
public:
    static constexpr const char* PLACEHOLDER = "Enter message...";
    static constexpr float LINE_HEIGHT = 48.0f;
    // The chat button's anchored position with the conversation closed and open, and its
    // new-message tint. Upright it is anchored to the lower-right corner and stands above
    // the open conversation; turned, the open conversation takes the whole screen under
    // its header (a short screen has no room above it) and the button, anchored to the
    // upper-right corner, sits in the conversation's own upper-right corner.
    static constexpr engine::Vec2 CLOSED_BUTTON_POSITION{-65, 65};
    static constexpr engine::Vec2 OPEN_BUTTON_POSITION{-65, 755};
    static constexpr engine::Vec2 TURNED_OPEN_BUTTON_POSITION{-115, -285};
    static constexpr engine::Color NEW_MESSAGE_COLOR{0.22352941f, 0.6666667f, 0.84705883f, 1};
    // A line longer than this is cut where it is shown (the message keeps all of it).
    static constexpr std::size_t MAX_SHOWN_LINE_LENGTH = 300;
    // A line as the conversation shows it: malformed bytes dropped, control characters
    // as spaces, cut to MAX_SHOWN_LINE_LENGTH.
    static std::string ShownLine(const std::string& message);

    static Chat* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;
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
    engine::Text* Conversation() const;
    engine::ScrollRect* Scroll() const;
    engine::GameObject* ChatButton() const;
    void SetButton(engine::Color color, bool open);
    void HandleScreenOrientationChanged();
    void ScrollToBottom();

    engine::Text* mText = nullptr;
    bool mKeyboardOpen = false;  // this chat opened the on-screen keyboard
};

}  // namespace quenlit
