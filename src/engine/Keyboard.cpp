/*
 * Records which field has the focus and separately runs a typing session with its own text; a
 * focused field edits its own string, so ProcessSession does not touch it.
 */
#include "engine/Keyboard.h"

#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/Utf8.h"

namespace engine {

void Keyboard::Open(std::string text) {
    mText = std::move(text);
    mStatus = Status::Visible;
}

void Keyboard::Close() {
    if (mStatus == Status::Visible) mStatus = Status::Canceled;
}

void Keyboard::Focus(InputField* field) {
    if (mField == field) return;
    // The field that had the keys finishes its edit first, as a press elsewhere would.
    if (InputField* previous = mField) {
        // Cleared first, so the Unfocus made by the old field's deactivation finds nothing to
        // release.
        mField = nullptr;
        previous->DeactivateInputField();
    }
    mField = field;
}

void Keyboard::Unfocus(InputField* field) {
    // A late call from a field that has already lost the focus leaves the new holder alone.
    if (mField == field) mField = nullptr;
}

void Keyboard::ProcessSession(const Input& input) {
    if (mStatus != Status::Visible) return;
    for (std::size_t i = 0; i < input.textEdits().size();) {
        char ch = input.textEdits()[i];
        if (ch == Input::ENTER_MARK) {
            // Whatever was typed after Enter in this frame is dropped.
            mStatus = Status::Done;
            return;
        }
        if (ch == Input::BACKSPACE_MARK) {
            utf8::PopBack(mText);
            ++i;
            continue;
        }
        std::size_t n = utf8::SequenceLength(input.textEdits(), i);
        if (n > 0) mText.append(input.textEdits(), i, n);
        i += n > 0 ? n : 1;
    }
}

}  // namespace engine
