// Adds points for wins and draws to the games-service leaderboards: 3 for a win, 1 for a
// draw. The player's own score is read from the service (their entry among friends) and
// posted back raised; when it cannot be read, the score last posted from this device is
// raised instead. Nothing happens while signed out, not even to the remembered scores.
// Failures the service reports are analytics events, never retried. Each service call's
// end is logged as a "leaderboard" event {id, op, score, ok}. One per World, on the
// managers object; the ids are settings.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"

namespace quenlit {

class Leaderboard : public engine::Component {
public:
    static constexpr int WIN_POINTS = 3;
    static constexpr int DRAW_POINTS = 1;

    static Leaderboard* Instance();
    void Awake() override;
    void OnDestroy() override;

    // Called by the game controller after the achievements, for a win or a draw, with
    // the game type being played.
    static void UpdateLeaderboard(int result);

    // Reads the player's score and posts it raised by `scoreIncrement` (later, when the
    // read ends); nothing while signed out.
    void IncrementLeaderboardScore(const std::string& leaderboardId, int scoreIncrement);
    // Reports the score and remembers it as the last one posted to that leaderboard.
    void PostScoreToLeaderboard(const std::string& id, std::int64_t score);
};

}  // namespace quenlit
