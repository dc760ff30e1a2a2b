/*
 * Looks up the camera placement registered with whichever World is current.
 */
#include "core/CameraStart.h"

#include "engine/World.h"

namespace quenlit {

CameraStart* CameraStart::Instance() { return engine::World::Current().Instance<CameraStart>(); }

}  // namespace quenlit
