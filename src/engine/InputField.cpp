/*
 * Keeps a text field's string, its focus and what its labels show in step. Typing enters through
 * ProcessKeyboard, which edits a copy and hands it to SetText, the one place that stores the text;
 * that refreshes the labels before any listener hears of it. Focus is recorded twice, as a flag
 * here and as a pointer in the world's Keyboard, so gaining and losing it must update both.
 */
#include "engine/InputField.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Utf8.h"
#include "engine/Widgets.h"
#include "engine/World.h"

namespace engine {

namespace {
const char* const BULLET = "\xE2\x80\xA2";  // U+2022, what a password shows per character
}

void InputField::SetText(std::string text, bool notify) {
    text = utf8::Clean(text);
    if (characterLimit > 0) text = utf8::Prefix(text, static_cast<std::size_t>(characterLimit));
    // Compared after cleaning and cutting: with a limit of 3, setting "abcd" over "abc" is no
    // change and wakes no listener.
    bool changed = text != mText;
    mText = std::move(text);
    UpdateVisuals();
    if (!changed || !notify) return;
    auto listeners = onValueChanged;  // a listener may rebind the field
    for (auto& f : listeners) f(mText);
}

void InputField::ActivateInputField() {
    if (!interactable || !isActiveAndEnabled() || mFocused) return;
    // May end another field's edit and run its listeners before this field counts as focused.
    world().keyboard().Focus(this);
    mFocused = true;
    UpdateVisuals();
}

void InputField::DeactivateInputField() {
    if (!mFocused) return;
    // Dropped before the listeners run, so one that deactivates this field again returns at once.
    mFocused = false;
    world().keyboard().Unfocus(this);
    UpdateVisuals();
    EndEdit();
}

void InputField::EndEdit() {
    auto listeners = onEndEdit;
    for (auto& f : listeners) f(mText);
}

void InputField::OnClick() { ActivateInputField(); }

void InputField::OnEnable() { UpdateVisuals(); }

void InputField::OnDisable() {
    // Its screen is closing: let go of the keyboard, but no end of edit is heard from a
    // field that is going away.
    if (!mFocused) return;
    mFocused = false;
    world().keyboard().Unfocus(this);
}

void InputField::ProcessKeyboard(const Input& input) {
    if (!mFocused) return;
    const std::string& edits = input.textEdits();
    if (edits.empty()) return;
    std::string text = mText;
    std::size_t count = utf8::Count(text);
    bool enter = false;
    // Stops at Enter: typing that follows it in the same frame is discarded.
    for (std::size_t i = 0; i < edits.size() && !enter;) {
        char ch = edits[i];
        if (ch == Input::ENTER_MARK) {
            enter = true;
        } else if (ch == Input::BACKSPACE_MARK) {
            if (!text.empty()) {
                utf8::PopBack(text);
                --count;
            }
            ++i;
        } else {
            std::size_t n = utf8::SequenceLength(edits, i);
            // A character over the limit is skipped, not queued: with a limit of 2, "abc",
            // Backspace, "d" gives "ad".
            if (n > 0 && (characterLimit <= 0 || count < static_cast<std::size_t>(characterLimit))) {
                text.append(edits, i, n);
                ++count;
            }
            // A byte that starts no sequence still moves the index on, or the loop would not end.
            i += n > 0 ? n : 1;
        }
    }
    // One call for the whole frame, so several keys make one change, heard before the end of edit.
    SetText(std::move(text));
    if (enter) DeactivateInputField();
}

void InputField::UpdateVisuals() {
    if (textComponent) {
        if (contentType == ContentType::Password) {
            std::string dots;
            for (std::size_t i = utf8::Count(mText); i > 0; --i) dots += BULLET;
            textComponent->text = std::move(dots);
        } else {
            textComponent->text = mText;
        }
    }
    if (placeholder && placeholder->enabled() != mText.empty()) placeholder->SetEnabled(mText.empty());
}

}  // namespace engine
