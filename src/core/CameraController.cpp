#include "core/CameraController.h"

#include <algorithm>
#include <cmath>

#include "core/CameraStart.h"
#include "core/GameController.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "util/ScreenUtil.h"

namespace quenlit {

namespace {

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

// Where the game controller placed the camera: the start size and the board's centre.
// False while nobody has placed it, so there is nothing to measure a zoom against.
bool StartView(float& s0, engine::Vec2& o) {
    CameraStart* gm = CameraStart::Instance();
    if (!gm || gm->cameraStartOrthographicSize <= 0) return false;
    s0 = gm->cameraStartOrthographicSize;
    o = gm->cameraOffset;
    return true;
}

}  // namespace

CameraController* CameraController::Instance() { return engine::World::Current().Instance<CameraController>(); }

void CameraController::Awake() {
    world().RegisterInstance(this);
    mCamera = gameObject().GetComponent<engine::Camera>();
}
void CameraController::Start() { Reset(); }
void CameraController::OnDestroy() { world().UnregisterInstance(this); }

void CameraController::Reset() {
    if (!mCamera) return;
    mZoom = mCamera->orthographicSize;
    engine::Vec3 p = mCamera->gameObject().transform.localPosition;
    mMove = {p.x, p.y};
}

void CameraController::Update() {
    if (GameController* gc = GameController::Instance(); gc && gc->gameState == GameController::GameState::Menu) {
        SetEnabled(false);
        return;
    }
    if (!mCamera) return;
    if (world().input().touchCount() > 0)
        HandleTouches();
    else
        HandleMouse();
}

void CameraController::HandleTouches() {
    const engine::Input& in = world().input();
    float s0 = 0;
    engine::Vec2 o;
    if (!StartView(s0, o)) return;
    float q = mCamera->orthographicSize / s0;
    using Phase = engine::Touch::Phase;
    if (in.touchCount() == 1) {
        const engine::Touch& t = in.GetTouch(0);
        // After a pinch the finger left on the screen may not be the one whose position
        // was kept; starting over from it avoids a jump of the view.
        if (t.phase == Phase::Began || t.fingerId != mTouchZeroFinger) {
            mTouchZeroLastPos = t.position;
            mTouchZeroFinger = t.fingerId;
        } else if (t.phase == Phase::Moved) {
            // Screen pixels run downwards; the board's y runs up.
            float k = mTouchMoveSensitivity * q;
            mMove.x += (mTouchZeroLastPos.x - t.position.x) * k;
            mMove.y += (t.position.y - mTouchZeroLastPos.y) * k;
            mTouchZeroLastPos = t.position;
            ClampMove();
        }
    } else if (in.touchCount() == 2) {
        const engine::Touch& t0 = in.GetTouch(0);
        const engine::Touch& t1 = in.GetTouch(1);
        if (t0.phase == Phase::Began || t0.fingerId != mTouchZeroFinger) mTouchZeroLastPos = t0.position;
        if (t1.phase == Phase::Began || t1.fingerId != mTouchOneFinger) mTouchOneLastPos = t1.position;
        mTouchZeroFinger = t0.fingerId;
        mTouchOneFinger = t1.fingerId;
        float previous = (mTouchZeroLastPos - mTouchOneLastPos).Length();
        float current = (t0.position - t1.position).Length();
        mTouchZeroLastPos = t0.position;
        mTouchOneLastPos = t1.position;
        mZoom += (previous - current) * mOrthographicTouchZoomSensitivity;
        ClampZoom();
    }
}

void CameraController::HandleMouse() {
    const engine::Input& in = world().input();
    float s0 = 0;
    engine::Vec2 o;
    if (!StartView(s0, o)) return;
    float q = mCamera->orthographicSize / s0;
    if (in.GetMouseButtonDown(0)) {
        mMouseStartPos = in.mousePosition();
    } else if (in.GetMouseButton(0) && !(in.mousePosition() == mMouseStartPos)) {
        engine::Vec2 axis = in.mouseDelta();
        mMove.x -= axis.x * mMouseMoveSensitivity * q;
        mMove.y -= axis.y * mMouseMoveSensitivity * q;
        ClampMove();
    }
    if (float wheel = in.mouseScrollDelta(); wheel != 0) {
        mZoom -= wheel * mOrthographicMouseZoomSensitivity;
        ClampZoom();
    }
}

void CameraController::ClampZoom() {
    float max = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Landscape ? mMaxOrthographicSizeLandscape : mMaxOrthographicSizePortrait;
    mZoom = std::clamp(mZoom, mMinOrthographicSize, std::max(mMinOrthographicSize, max));
}

void CameraController::ClampMove() {
    float s0 = 0;
    engine::Vec2 o;
    if (!mCamera || !StartView(s0, o)) return;
    // At or beyond the start size the range is the centre alone.
    float reach = 2 * std::max(0.0f, s0 - mCamera->orthographicSize);
    mMove.x = std::clamp(mMove.x, o.x - reach, o.x + reach);
    mMove.y = std::clamp(mMove.y, o.y - reach, o.y + reach);
}

void CameraController::LateUpdate() {
    float s0 = 0;
    engine::Vec2 o;
    if (!mCamera || !StartView(s0, o)) return;
    float dt = world().deltaTime();
    float s = mCamera->orthographicSize;
    s += (mZoom - s) * Clamp01(dt * mOrthographicZoomSpeed);
    // The approach is asymptotic: without this, floats stop a hair short of the start
    // size and the view would never be pulled back to the centre.
    if (std::fabs(mZoom - s) < 1e-4f) s = mZoom;
    mCamera->orthographicSize = s;
    if (s >= s0) mMove = o;

    engine::Vec3& p = mCamera->gameObject().transform.localPosition;
    engine::Vec2 target = s < s0 ? mMove : o;
    float t = Clamp01(dt * mMoveSpeed);
    p.x += (target.x - p.x) * t;
    p.y += (target.y - p.y) * t;
    if (s < s0) {
        // Zooming out narrows the reach: the target and the view follow it in, so the
        // view never shows more than the reach allows beyond the board.
        ClampMove();
        float reach = 2 * (s0 - s);
        p.x = std::clamp(p.x, o.x - reach, o.x + reach);
        p.y = std::clamp(p.y, o.y - reach, o.y + reach);
    }
}

}  // namespace quenlit
