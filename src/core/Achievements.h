// Turns game results into games-service achievements: a step on four incremental
// achievements for each win (networked or on one device), and an unlock at exactly the
// 10th win in a row. The streaks are kept in the preferences whether or not the player is
// signed in; the service is called only while signed in, and a failure it reports is an
// analytics event, never retried. Each service call's end is logged as an "achievement"
// event {id, op, ok}. One per World, on the managers object; the ids are settings.
#pragma once

#include <string>

#include "engine/Component.h"

namespace quenlit {

class Achievements : public engine::Component {
public:
    // The 10th win in a row unlocks; the 11th and later do not again.
    static constexpr int WINS_IN_A_ROW_TO_UNLOCK = 10;

    static Achievements* Instance();
    void Awake() override;
    void OnDestroy() override;

    // Called by the game controller for every result (GAME_RESULT_WIN, _DRAW or _LOST)
    // of the game type being played.
    static void UpdateAchievements(int result);

    // One step on the incremental achievement; nothing while signed out.
    void IncrementAchievement(const std::string& id);
    // Progress of 100 percent, which unlocks; nothing while signed out.
    void UnclockAchievement(const std::string& id);
};

}  // namespace quenlit
