#include "core/Achievements.h"

namespace quenlit {

void Achievements::UpdateAchievements(int /*result*/) {}

}  // namespace quenlit
