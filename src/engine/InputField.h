// A single-line text field. A click focuses it (and raises the on-screen keyboard);
// typed text arrives through Input's text events while focused. The placeholder shows
// while the text is empty. Listeners hear each change and the end of editing (Enter,
// or focus lost to a press elsewhere or another field); a field switched off while
// focused lets go of the keyboard without an end of edit. Text is kept as well-formed
// UTF-8 within characterLimit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Selectable.h"

namespace engine {

class Text;

class InputField : public Selectable {
public:
    enum class ContentType { Standard, EmailAddress, Password };

    const std::string& text() const { return mText; }
    void SetText(std::string text, bool notify = true);
    int characterLimit = 0;  // 0: none; counted in UTF-8 characters
    ContentType contentType = ContentType::Standard;

    Text* textComponent = nullptr;
    Text* placeholder = nullptr;

    bool isFocused() const { return mFocused; }
    void ActivateInputField();
    void DeactivateInputField();

    std::vector<std::function<void(const std::string&)>> onValueChanged;
    std::vector<std::function<void(const std::string&)>> onEndEdit;

    void OnClick() override;
    void OnEnable() override;
    void OnDisable() override;
    // Takes this frame's typed text and editing keys (called by the UI system).
    void ProcessKeyboard(const class Input& input);
    // Runs the end-of-edit listeners, as Enter would (the harness's `set`).
    void EndEdit();

private:
    void UpdateVisuals();
    std::string mText;
    bool mFocused = false;
};

}  // namespace engine
