#include "scene/SceneContext.h"

namespace quenlit {

void BuildMatchDialogs(SceneContext&) {}

}  // namespace quenlit
