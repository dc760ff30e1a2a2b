// The on-screen keyboard of one World: up while an input field has the focus, or while a
// free-standing session is open (a line typed without a field, with its own text). At
// most one field has the focus; focusing another ends the first one's edit.
#pragma once

#include <string>

namespace engine {

class Input;
class InputField;

class Keyboard {
public:
    enum class Status { Hidden, Visible, Done, Canceled };

    // Whether the device has an on-screen keyboard at all.
    bool isSupported = true;

    bool visible() const { return mField != nullptr || mStatus == Status::Visible; }
    InputField* focusedField() const { return mField; }

    // A session of its own: shown with `text`, typed into until Enter (Done) or Close.
    void Open(std::string text);
    // Ends the session as cancelled (the text stays readable).
    void Close();
    bool active() const { return mStatus == Status::Visible; }
    bool done() const { return mStatus == Status::Done || mStatus == Status::Canceled; }
    bool wasCanceled() const { return mStatus == Status::Canceled; }
    Status status() const { return mStatus; }
    const std::string& text() const { return mText; }
    void SetText(std::string text) { mText = std::move(text); }

    // Engine side: the field that takes the keys, and the frame's typing for a session.
    void Focus(InputField* field);
    void Unfocus(InputField* field);
    void ProcessSession(const Input& input);

private:
    InputField* mField = nullptr;
    Status mStatus = Status::Hidden;
    std::string mText;
};

}  // namespace engine
