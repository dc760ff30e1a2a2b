// Per-frame input state, filled by a backend (SDL events or the headless script) and
// read by the game. Positions are screen pixels, origin at the upper-left corner.
// A backend calls NewFrame() once before it adds the frame's events: began touches
// become stationary, ended ones disappear and the "went down this frame" flags clear,
// and so do the frame's typed text and editing keys. A listener, when set, hears every
// backend call as it comes, so a session's input can be journaled and fed in again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct Touch {
    enum class Phase { Began, Moved, Stationary, Ended, Canceled };
    int fingerId = 0;
    Vec2 position;
    Vec2 deltaPosition;
    Phase phase = Phase::Began;
};

class Input {
public:
    enum class Key { Back, Backspace, Enter, ResetView };

    void NewFrame();

    // Backend side.
    void TouchDown(int fingerId, Vec2 pos);
    void TouchMove(int fingerId, Vec2 pos);
    void TouchUp(int fingerId, Vec2 pos);
    void MouseMove(Vec2 pos);
    void MouseButton(int button, bool down);
    void MouseWheel(float delta);
    void KeyDown(Key key);
    // Text the keyboard produced (UTF-8), in the order it was typed.
    void TextInput(std::string utf8);

    // One backend call, as the listener hears it.
    struct Event {
        enum class Kind { TouchDown, TouchMove, TouchUp, MouseMove, MouseButton, MouseWheel, Key, Text };
        Kind kind;
        int id = 0;         // the finger, the mouse button, or the Key
        bool down = false;  // MouseButton
        Vec2 pos;           // touches and MouseMove
        float amount = 0;   // MouseWheel
        std::string text;   // Text, as given
    };
    void SetListener(std::function<void(const Event&)> listener) { mListener = std::move(listener); }

    // Game side.
    int touchCount() const { return static_cast<int>(mTouches.size()); }
    const Touch& GetTouch(int index) const { return mTouches[static_cast<std::size_t>(index)]; }
    const std::vector<Touch>& touches() const { return mTouches; }
    Vec2 mousePosition() const { return mMouse; }
    // Raw movement of the mouse this frame, in pixels, y up as an axis reads.
    Vec2 mouseDelta() const { return {mMouse.x - mMouseLast.x, mMouseLast.y - mMouse.y}; }
    float mouseScrollDelta() const { return mWheel; }
    bool GetMouseButton(int button) const { return Valid(button) && mHeld[button]; }
    bool GetMouseButtonDown(int button) const { return Valid(button) && mDown[button]; }
    bool GetMouseButtonUp(int button) const { return Valid(button) && mUp[button]; }
    bool GetKeyDown(Key key) const;
    // This frame's typed text, without the editing keys.
    const std::string& typedText() const { return mTyped; }
    // This frame's typing as one stream, editing keys in place: BACKSPACE_MARK for a
    // Backspace and ENTER_MARK for an Enter, so a quick "ab<Backspace>c" stays in order.
    const std::string& textEdits() const { return mEdits; }
    static constexpr char BACKSPACE_MARK = '\b';
    static constexpr char ENTER_MARK = '\r';

private:
    static bool Valid(int b) { return b >= 0 && b < 3; }
    Touch* FindTouch(int fingerId);

    std::vector<Touch> mTouches;
    Vec2 mMouse, mMouseLast;
    float mWheel = 0;
    bool mHeld[3] = {}, mDown[3] = {}, mUp[3] = {};
    bool mBackDown = false, mBackspaceDown = false, mEnterDown = false, mResetViewDown = false;
    std::string mTyped, mEdits;
    std::function<void(const Event&)> mListener;
};

}  // namespace engine
