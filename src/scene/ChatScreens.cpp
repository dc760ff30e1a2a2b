#include "scene/SceneContext.h"

namespace quenlit {

void BuildChat(SceneContext&) {}

}  // namespace quenlit
