#include "scene/SceneContext.h"

namespace quenlit {

void BuildBluetoothScreen(SceneContext&) {}

}  // namespace quenlit
