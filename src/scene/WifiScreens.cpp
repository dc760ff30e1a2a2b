#include "scene/SceneContext.h"

namespace quenlit {

void BuildWifiScreen(SceneContext&) {}

}  // namespace quenlit
