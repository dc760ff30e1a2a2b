// The feedback form: a dialog in which the player writes to the maker, optionally with an
// e-mail address for an answer. It checks the address and the message, hands them to the
// application manager to post, and keeps its send button off until that post completes,
// so one press posts once.
#pragma once

#include "engine/Behaviour.h"

namespace engine {
class Button;
class GameObject;
class InputField;
class Text;
}  // namespace engine

namespace quenlit {

class FeedbackUI : public engine::Behaviour {
public:
    static FeedbackUI* Instance();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Show();
    void Hide();
    // The send button: validates, then posts through GameManager::SendFeedback.
    void SendFeedback();
    void EnableSend();
    // Empties both fields and gives the e-mail text its black back.
    void ClearFeedback();

    bool isOpen() const;

    // The dialog; its first child holds "EmailInputField", "FeedbackInputField" and
    // "Buttons"/"PositiveButton".
    engine::GameObject* panel = nullptr;

private:
    void HandleScreenOrientationChanged();
    // One column in portrait; two side by side in landscape, so the form stays clear of
    // a toast at the bottom of a short screen.
    void Layout();

    engine::InputField* mEmailInputField = nullptr;
    engine::Text* mEmailText = nullptr;
    engine::InputField* mFeedbackInputField = nullptr;
    engine::Button* mPositiveButton = nullptr;
};

}  // namespace quenlit
