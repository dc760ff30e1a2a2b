#include "core/Leaderboard.h"

namespace quenlit {

void Leaderboard::UpdateLeaderboard(int /*result*/) {}

}  // namespace quenlit
