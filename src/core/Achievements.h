// Turns game results into games-service progress. Does nothing until the games service
// is available on this device.
#pragma once

namespace quenlit {

class Achievements {
public:
    static void UpdateAchievements(int result);
};

}  // namespace quenlit
