#include "scene/SceneContext.h"

namespace quenlit {

void BuildInfoScreens(SceneContext& /*ctx*/) {}

}  // namespace quenlit
