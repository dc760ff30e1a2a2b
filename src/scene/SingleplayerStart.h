// Starts a one-device game from outside the menus (the command line, the harness, tests):
// the app counts as started, and the controller's one-device entry gets the players'
// saved colours, as the setup screen shows them.
#pragma once

#include "core/OpponentLevel.h"

namespace quenlit {

// Returns false (and starts nothing) when size is outside the board limits.
bool StartSingleplayerGame(int size, bool ai, bool aiStarts, OpponentLevel level = OpponentLevel::Classic);

}  // namespace quenlit
