// Zoom and pan of the board camera during a game, and the board's taps: one finger (or
// the held mouse button) drags the board exactly as far as the pointer moves, two
// fingers pinch it in proportion to their spread, each wheel notch zooms by the same
// factor, a tap draws the side under it, and a double tap on no side (or the reset key)
// brings back the start view. Input that began on a control or panel never reaches the
// board. At the start size the view sits at the board's centre; zoomed in it pans only
// as far as keeps the board on screen; zooming out always reaches the start view.
#pragma once

#include "core/BoardGesture.h"
#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class Camera;
}

namespace quenlit {

class CameraController : public engine::Behaviour {
public:
    static CameraController* Instance();
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

    // The targets become the camera's current size and centre (after it was placed).
    void Reset();
    // Eases back to where the game placed the camera.
    void ResetView();

    // Tuning, in board units.
    float mOrthographicZoomSpeed = 15;  // rate of the size's approach to mZoom (wheel, reset)
    float mWheelNotchFactor = 0.85f;    // the size after one notch towards zooming in
    float mMinOrthographicSize = 20;
    float mMaxOrthographicSizePortrait = 110;  // the start view is allowed when it is wider
    float mMaxOrthographicSizeLandscape = 70;
    float mMoveSpeed = 15;  // rate of the centre's approach to mMove after a reset
    static constexpr double DOUBLE_TAP_SECONDS = 0.35;

    float mZoom = 0;     // target size
    engine::Vec2 mMove;  // target centre

private:
    void HandleTap(engine::Vec2 at);
    void ClampZoom();
    // Keeps mMove where at least half the view still shows board, per axis.
    void ClampMove();
    // How far the view's centre may stray from the board's centre at size s, per axis.
    engine::Vec2 Reach(float s) const;

    engine::Camera* mCamera = nullptr;
    BoardGesture mGesture;
    double mEmptyTapTime = -1;  // when a tap last found no side, for the double tap
    engine::Vec2 mEmptyTapAt;
};

}  // namespace quenlit
