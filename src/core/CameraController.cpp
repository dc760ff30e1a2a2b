#include "core/CameraController.h"

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace quenlit {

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

}  // namespace quenlit
