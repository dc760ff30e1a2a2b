// Starts a one-device game the way the setup screen's Play does: size, computer
// opponent, who starts, the players' colours from their saved settings.
#pragma once

namespace quenlit {

// Returns false (and starts nothing) when size is outside the board limits.
bool StartSingleplayerGame(int size, bool ai, bool aiStarts);

}  // namespace quenlit
