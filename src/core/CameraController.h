// Zoom and pan of the board camera during a game: two fingers pinch, one finger drags,
// the mouse wheel zooms and a held button drags. Input only moves a target size and a
// target centre; after all updates the camera eases towards them. At the start size the
// view is pulled back to the board's centre, and it never pans further than the zoom allows.
#pragma once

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

    // Tuning, in board units and screen pixels.
    float mOrthographicZoomSpeed = 15;             // rate of the size's approach to mZoom
    float mOrthographicTouchZoomSensitivity = 0.1f;  // size per pixel of pinch distance
    float mOrthographicMouseZoomSensitivity = 30;  // size per unit of the wheel axis
    float mMinOrthographicSize = 20;
    float mMaxOrthographicSizePortrait = 110;
    float mMaxOrthographicSizeLandscape = 70;
    float mMoveSpeed = 15;                         // rate of the centre's approach to mMove
    float mTouchMoveSensitivity = 0.2f;            // pan per finger pixel, at the start size
    float mMouseMoveSensitivity = 2;               // pan per unit of the mouse axes, at the start size
    // The same for a perspective camera. The board camera is orthographic, so these are
    // kept for the scene's tuning only.
    float mPerspectiveZoomSpeed = 15;
    float mPerspectiveTouchZoomSensitivity = 0.1f;
    float mPerspectiveMouseZoomSensitivity = 15;
    float mMinPerspectiveFieldOfView = 20;
    float mMaxPerspectiveFieldOfViewPortrait = 150;
    float mMaxPerspectiveFieldOfViewLandscape = 150;

    float mZoom = 0;     // target size
    engine::Vec2 mMove;  // target centre

private:
    void HandleTouches();
    void HandleMouse();
    void ClampZoom();
    // Keeps mMove within twice the zoom-in depth of the board's centre, per axis.
    void ClampMove();

    engine::Camera* mCamera = nullptr;
    engine::Vec2 mMouseStartPos;
    engine::Vec2 mTouchZeroLastPos;
    engine::Vec2 mTouchOneLastPos;
    int mTouchZeroFinger = -1;  // whose positions the two above are
    int mTouchOneFinger = -1;
};

}  // namespace quenlit
