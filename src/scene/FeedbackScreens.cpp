#include "scene/SceneContext.h"

namespace quenlit {

void BuildFeedbackScreen(SceneContext& /*ctx*/) {}

}  // namespace quenlit
