#include "scene/SceneContext.h"

namespace quenlit {

void BuildMenuScreens(SceneContext& /*ctx*/) {}

}  // namespace quenlit
