// What the achievements and the leaderboards share in their talk with the games service:
// the service only while the player is signed in to it, the game type being played (the
// controller's, else one-device), and the failure event named after that game type.
#pragma once

#include "core/GameController.h"

namespace quenlit::platform {
class GamesService;
}

namespace quenlit::signed_in {

// The current World's games service when the player is signed in to it, else nullptr.
platform::GamesService* Service();
GameController::GameType PlayedType();
// The analytics event "Singleplayer" or "Multiplayer" / param / value, only while still
// signed in (a failure after signing out is no news).
void LogFailure(const char* param, const char* value);

}  // namespace quenlit::signed_in
