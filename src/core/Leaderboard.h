// Adds points for wins and draws to the games-service leaderboards. Does nothing until
// the games service is available on this device.
#pragma once

namespace quenlit {

class Leaderboard {
public:
    static void UpdateLeaderboard(int result);
};

}  // namespace quenlit
