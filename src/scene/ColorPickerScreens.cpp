#include "scene/SceneContext.h"

namespace quenlit {

void BuildColorPicker(SceneContext& /*ctx*/) {}

}  // namespace quenlit
