#include "scene/SceneContext.h"

namespace quenlit {

void BuildEffects(SceneContext& /*ctx*/) {}

}  // namespace quenlit
