#include "scene/SceneContext.h"

namespace quenlit {

void BuildDialogs(SceneContext& /*ctx*/) {}

}  // namespace quenlit
