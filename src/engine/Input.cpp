/*
 * Gathers touch, mouse, key and text events into state that can be polled during a frame. Each
 * event method first reports the raw event to the listener, if there is one, then updates the
 * state. NewFrame drops what lasts a single frame and keeps live touches, held buttons and the
 * mouse position, so it must run before a frame's events arrive, or they are cleared unread.
 */
#include "engine/Input.h"

#include <algorithm>

namespace engine {

void Input::NewFrame() {
    // A finished touch stays listed until here, so its last phase can be seen. Removing it before
    // the loop keeps it from turning Stationary.
    mTouches.erase(std::remove_if(mTouches.begin(), mTouches.end(),
                                  [](const Touch& t) { return t.phase == Touch::Phase::Ended || t.phase == Touch::Phase::Canceled; }),
                   mTouches.end());
    for (Touch& t : mTouches) {
        t.phase = Touch::Phase::Stationary;
        t.deltaPosition = {};
    }
    for (int i = 0; i < 3; ++i) mDown[i] = mUp[i] = false;
    mWheel = 0;
    mBackDown = mBackspaceDown = mEnterDown = mResetViewDown = false;
    mTyped.clear();
    mEdits.clear();
    mMouseLast = mMouse;
}

Touch* Input::FindTouch(int fingerId) {
    for (Touch& t : mTouches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

void Input::TouchDown(int fingerId, Vec2 pos) {
    if (mListener) mListener({Event::Kind::TouchDown, fingerId, false, pos, 0, {}});
    // A finger already tracked starts over in its own entry, so an id is never listed twice.
    if (Touch* t = FindTouch(fingerId)) {
        t->position = pos;
        t->phase = Touch::Phase::Began;
        return;
    }
    mTouches.push_back(Touch{fingerId, pos, {}, Touch::Phase::Began});
}

void Input::TouchMove(int fingerId, Vec2 pos) {
    if (mListener) mListener({Event::Kind::TouchMove, fingerId, false, pos, 0, {}});
    Touch* t = FindTouch(fingerId);
    if (!t) return;
    // Several moves in one frame add up: from x 0 to 3 to 5 gives a delta of 5.
    t->deltaPosition = t->deltaPosition + (pos - t->position);
    t->position = pos;
    // Began outlasts moves in the same frame, otherwise the start of the touch would go unnoticed.
    if (t->phase != Touch::Phase::Began) t->phase = Touch::Phase::Moved;
}

void Input::TouchUp(int fingerId, Vec2 pos) {
    if (mListener) mListener({Event::Kind::TouchUp, fingerId, false, pos, 0, {}});
    Touch* t = FindTouch(fingerId);
    if (!t) return;
    t->position = pos;
    t->phase = Touch::Phase::Ended;
}

void Input::MouseMove(Vec2 pos) {
    if (mListener) mListener({Event::Kind::MouseMove, 0, false, pos, 0, {}});
    mMouse = pos;
}

void Input::MouseButton(int button, bool down) {
    if (mListener) mListener({Event::Kind::MouseButton, button, down, {}, 0, {}});
    if (!Valid(button)) return;
    // Only a change of state counts, so a repeated down is no new press. A press and release
    // within one frame set both flags though the button ends up not held.
    if (down && !mHeld[button]) mDown[button] = true;
    if (!down && mHeld[button]) mUp[button] = true;
    mHeld[button] = down;
}

void Input::MouseWheel(float delta) {
    if (mListener) mListener({Event::Kind::MouseWheel, 0, false, {}, delta, {}});
    mWheel += delta;
}

void Input::KeyDown(Key key) {
    if (mListener) mListener({Event::Kind::Key, static_cast<int>(key), false, {}, 0, {}});
    switch (key) {
        case Key::Back: mBackDown = true; break;
        case Key::ResetView: mResetViewDown = true; break;
        case Key::Backspace:
            mBackspaceDown = true;
            // The flag cannot tell how often or when the key came; mEdits keeps the marks in
            // sequence with the typed text.
            mEdits += BACKSPACE_MARK;
            break;
        case Key::Enter:
            mEnterDown = true;
            mEdits += ENTER_MARK;
            break;
    }
}

bool Input::GetKeyDown(Key key) const {
    switch (key) {
        case Key::Back: return mBackDown;
        case Key::Backspace: return mBackspaceDown;
        case Key::Enter: return mEnterDown;
        case Key::ResetView: return mResetViewDown;
    }
    return false;
}

void Input::TextInput(std::string utf8) {
    // The listener gets the text before control characters are removed.
    if (mListener) mListener({Event::Kind::Text, 0, false, {}, 0, utf8});
    // Control characters would pose as the editing marks; keys arrive through KeyDown.
    std::erase_if(utf8, [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; });
    mTyped += utf8;
    mEdits += utf8;
}

}  // namespace engine
