#include "core/CameraController.h"

#include <algorithm>
#include <cmath>

#include "core/CameraStart.h"
#include "core/GameController.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/UiSystem.h"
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

float Aspect() { return static_cast<float>(std::max(1, ScreenUtil::width())) / static_cast<float>(std::max(1, ScreenUtil::height())); }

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

void CameraController::ResetView() {
    float s0 = 0;
    engine::Vec2 o;
    if (!StartView(s0, o)) return;
    mZoom = s0;
    mMove = o;
}

void CameraController::Update() {
    if (GameController* gc = GameController::Instance(); gc && gc->gameState == GameController::GameState::Menu) {
        SetEnabled(false);
        return;
    }
    float s0 = 0;
    engine::Vec2 o;
    if (!mCamera || !StartView(s0, o)) return;
    engine::World& w = world();
    const engine::Input& in = w.input();
    // No finger, press, wheel or key this frame and no gesture under way: nothing moves.
    if (!mGesture.active() && in.touchCount() == 0 && !in.GetMouseButtonDown(0) && in.mouseScrollDelta() == 0 &&
        !in.GetKeyDown(engine::Input::Key::ResetView))
        return;
    BoardGesture::Frame f = mGesture.Update(in, w.screen().dpi, w.time(), [&w](engine::Vec2 p) { return engine::UiSystem::Covers(w, p); });
    if (in.GetKeyDown(engine::Input::Key::ResetView)) ResetView();
    if (f.pinch != 1) {
        // The board keeps pace with the fingers: no easing.
        mZoom = mCamera->orthographicSize / f.pinch;
        ClampZoom();
        mCamera->orthographicSize = mZoom;
    }
    if (f.wheel != 0) {
        mZoom *= std::pow(mWheelNotchFactor, f.wheel);
        ClampZoom();
    }
    if (f.pan.x != 0 || f.pan.y != 0) {
        // Screen pixels run downwards, the board's y up; the view moves against the finger.
        float upp = mCamera->UnitsPerPixel();
        engine::Tracked<engine::Vec3>& p = mCamera->gameObject().transform.localPosition;
        mMove = {p->x - f.pan.x * upp, p->y + f.pan.y * upp};
        ClampMove();
        p = engine::Vec3{mMove.x, mMove.y, p->z};
    }
    if (f.tap) HandleTap(f.tapAt);
}

void CameraController::HandleTap(engine::Vec2 at) {
    GameController* gc = GameController::Instance();
    if (gc && gc->TapAt(at)) {
        mEmptyTapTime = -1;
        return;
    }
    double now = world().time();
    float near = world().screen().dpi * BoardGesture::TAP_SLOP_MM * 3 / 25.4f;
    if (mEmptyTapTime >= 0 && now - mEmptyTapTime <= DOUBLE_TAP_SECONDS && (at - mEmptyTapAt).Length() <= near) {
        ResetView();
        mEmptyTapTime = -1;
        return;
    }
    mEmptyTapTime = now;
    mEmptyTapAt = at;
}

void CameraController::ClampZoom() {
    float s0 = 0;
    engine::Vec2 o;
    float max = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Landscape ? mMaxOrthographicSizeLandscape : mMaxOrthographicSizePortrait;
    // A big board's start view may be wider than the limit; it must stay reachable.
    if (StartView(s0, o)) max = std::max(max, s0);
    mZoom = std::clamp(mZoom, mMinOrthographicSize, std::max(mMinOrthographicSize, max));
}

engine::Vec2 CameraController::Reach(float s) const {
    float s0 = 0;
    engine::Vec2 o;
    GameController* gc = GameController::Instance();
    if (!gc || !StartView(s0, o) || s >= s0) return {};
    float half = GameController::HalfBoardExtent(gc->boardSize());
    return {std::max(0.0f, half - 0.5f * s * Aspect()), std::max(0.0f, half - 0.5f * s)};
}

void CameraController::ClampMove() {
    float s0 = 0;
    engine::Vec2 o;
    if (!mCamera || !StartView(s0, o)) return;
    engine::Vec2 r = Reach(std::min(mZoom, mCamera->orthographicSize.get()));
    mMove.x = std::clamp(mMove.x, o.x - r.x, o.x + r.x);
    mMove.y = std::clamp(mMove.y, o.y - r.y, o.y + r.y);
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
    // Zooming out narrows the reach: the target follows it in.
    ClampMove();

    engine::Tracked<engine::Vec3>& placed = mCamera->gameObject().transform.localPosition;
    engine::Vec3 p = placed;
    float t = Clamp01(dt * mMoveSpeed);
    p.x += (mMove.x - p.x) * t;
    p.y += (mMove.y - p.y) * t;
    if (std::fabs(mMove.x - p.x) < 1e-4f) p.x = mMove.x;
    if (std::fabs(mMove.y - p.y) < 1e-4f) p.y = mMove.y;
    // While zooming out the view itself keeps within the narrowing reach.
    engine::Vec2 r = Reach(s);
    p.x = std::clamp(p.x, o.x - r.x, o.x + r.x);
    p.y = std::clamp(p.y, o.y - r.y, o.y + r.y);
    placed = p;  // at rest this is the same place, and marks nothing
}

}  // namespace quenlit
