/*
 * Checks the sign-in state anew at every use, so callers need to test just one pointer.
 */
#include "core/SignedInService.h"

#include "platform/gamesservice/GamesService.h"
#include "services/Analytics.h"

namespace quenlit::signed_in {

platform::GamesService* Service() {
    platform::GamesService* s = platform::GamesService::Instance();
    return s && s->IsSignedIn() ? s : nullptr;
}

GameController::GameType PlayedType() {
    GameController* gc = GameController::Instance();
    return gc ? gc->gameType : GameController::GameType::Singleplayer;
}

// With no controller the event counts as "Singleplayer", since PlayedType falls back to that type.
void LogFailure(const char* param, const char* value) {
    if (!Service()) return;
    Analytics::LogEvent(PlayedType() == GameController::GameType::Multiplayer ? "Multiplayer" : "Singleplayer", param, value);
}

}  // namespace quenlit::signed_in
