#include "core/BoardGesture.h"

#include <algorithm>

#include "engine/Input.h"

namespace quenlit {

namespace {
constexpr float MM_PER_INCH = 25.4f;
}

void BoardGesture::Begin(engine::Vec2 p, double now, bool blocked) {
    mActive = true;
    mBlocked = blocked;
    mDragging = mPinched = false;
    mStart = mLast = p;
    mStartTime = now;
}

BoardGesture::Frame BoardGesture::Update(const engine::Input& in, float dpi, double now, const std::function<bool(engine::Vec2)>& overInterface) {
    Frame f;
    float slop = std::max(4.0f, dpi * TAP_SLOP_MM / MM_PER_INCH);
    using Phase = engine::Touch::Phase;

    if (in.touchCount() > 0) {
        const engine::Touch& first = in.GetTouch(0);
        if (!mActive || mMouse) {
            // A finger that was already down when the mouse let go, or a fresh press.
            mMouse = false;
            Begin(first.position, now, overInterface(first.position));
            mFinger[0] = first.fingerId;
            mFingerLast[0] = first.position;
            mFinger[1] = -1;
        }
        int down = 0;
        for (const engine::Touch& t : in.touches())
            if (t.phase != Phase::Ended && t.phase != Phase::Canceled) ++down;
        if (down >= 2) {
            mPinched = true;
            // Whichever two fingers are down now are the pinch; one that just joined (or
            // took over from a lifted one) starts from where it is, so nothing jumps.
            engine::Vec2 pos[2];
            int k = 0;
            for (const engine::Touch& t : in.touches()) {
                if (t.phase == Phase::Ended || t.phase == Phase::Canceled || k == 2) continue;
                if (t.fingerId != mFinger[k]) {
                    mFinger[k] = t.fingerId;
                    mFingerLast[k] = t.position;
                }
                pos[k] = t.position;
                ++k;
            }
            float before = (mFingerLast[0] - mFingerLast[1]).Length();
            float after = (pos[0] - pos[1]).Length();
            if (!mBlocked && before > 0.5f && after > 0.5f) f.pinch = after / before;
            mFingerLast[0] = pos[0];
            mFingerLast[1] = pos[1];
        } else if (down == 1) {
            const engine::Touch* t = nullptr;
            for (const engine::Touch& x : in.touches())
                if (x.phase != Phase::Ended && x.phase != Phase::Canceled) t = &x;
            if (t->fingerId != mFinger[0]) {
                // The finger left after a pinch: it drags from where it is.
                mFinger[0] = t->fingerId;
                mLast = t->position;
                mFinger[1] = -1;
            }
            if (!mDragging && (t->position - mStart).Length() > slop) mDragging = true;
            if (mDragging) {
                if (!mBlocked) f.pan = t->position - mLast;
                mLast = t->position;
            }
            mFingerLast[0] = t->position;
        } else {
            // Every finger lifted: a tap if it stayed close, short and alone.
            const engine::Touch& last = in.GetTouch(0);
            if (!mDragging && (last.position - mStart).Length() > slop) mDragging = true;
            if (!mBlocked && !mDragging && !mPinched && now - mStartTime <= TAP_SECONDS) {
                f.tap = true;
                f.tapAt = mStart;
            }
            mActive = false;
        }
        return f;
    }

    if (mActive && !mMouse) mActive = false;  // the fingers vanished without an end (cancelled)
    engine::Vec2 m = in.mousePosition();
    if (in.GetMouseButtonDown(0) && !mActive) {
        mMouse = true;
        Begin(m, now, overInterface(m));
    }
    if (mActive && mMouse) {
        bool held = in.GetMouseButton(0);
        if (!mDragging && (m - mStart).Length() > slop) mDragging = true;
        // Where the pointer went after the button let go is no drag.
        if (mDragging && held) {
            if (!mBlocked) f.pan = m - mLast;
            mLast = m;
        }
        if (!held) {
            if (!mBlocked && !mDragging && now - mStartTime <= TAP_SECONDS) {
                f.tap = true;
                f.tapAt = mStart;
            }
            mActive = false;
        }
    }
    if (float w = in.mouseScrollDelta(); w != 0 && !overInterface(m)) f.wheel = w;
    return f;
}

}  // namespace quenlit
