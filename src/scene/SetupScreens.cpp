#include "scene/SceneContext.h"

namespace quenlit {

void BuildSetupScreen(SceneContext& /*ctx*/) {}

}  // namespace quenlit
