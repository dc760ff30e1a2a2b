#include "engine/Input.h"

#include <algorithm>

namespace engine {

void Input::NewFrame() {
    mTouches.erase(std::remove_if(mTouches.begin(), mTouches.end(),
                                  [](const Touch& t) { return t.phase == Touch::Phase::Ended || t.phase == Touch::Phase::Canceled; }),
                   mTouches.end());
    for (Touch& t : mTouches) {
        t.phase = Touch::Phase::Stationary;
        t.deltaPosition = {};
    }
    for (int i = 0; i < 3; ++i) mDown[i] = mUp[i] = false;
    mWheel = 0;
    mBackDown = false;
    mMouseLast = mMouse;
}

Touch* Input::FindTouch(int fingerId) {
    for (Touch& t : mTouches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

void Input::TouchDown(int fingerId, Vec2 pos) {
    if (Touch* t = FindTouch(fingerId)) {
        t->position = pos;
        t->phase = Touch::Phase::Began;
        return;
    }
    mTouches.push_back(Touch{fingerId, pos, {}, Touch::Phase::Began});
}

void Input::TouchMove(int fingerId, Vec2 pos) {
    Touch* t = FindTouch(fingerId);
    if (!t) return;
    t->deltaPosition = t->deltaPosition + (pos - t->position);
    t->position = pos;
    if (t->phase != Touch::Phase::Began) t->phase = Touch::Phase::Moved;
}

void Input::TouchUp(int fingerId, Vec2 pos) {
    Touch* t = FindTouch(fingerId);
    if (!t) return;
    t->position = pos;
    t->phase = Touch::Phase::Ended;
}

void Input::MouseMove(Vec2 pos) { mMouse = pos; }

void Input::MouseButton(int button, bool down) {
    if (!Valid(button)) return;
    if (down && !mHeld[button]) mDown[button] = true;
    if (!down && mHeld[button]) mUp[button] = true;
    mHeld[button] = down;
}

void Input::MouseWheel(float delta) { mWheel += delta; }

void Input::KeyDown(Key key) {
    if (key == Key::Back) mBackDown = true;
}

}  // namespace engine
