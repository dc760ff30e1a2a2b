#include "scene/SceneContext.h"

namespace quenlit {

void BuildToast(SceneContext& /*ctx*/) {}

}  // namespace quenlit
