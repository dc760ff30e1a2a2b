#include "core/Achievements.h"

#include "core/SignedInService.h"
#include "engine/World.h"
#include "platform/gamesservice/GamesService.h"
#include "util/Config.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"

namespace quenlit {

namespace {

using GameType = GameController::GameType;

// The achievements a win of each game type advances, in the order they are asked for.
struct Track {
    const char* steps[4];
    const char* streakUnlock;
    const char* streakPref;
};
constexpr Track kOnline{{Config::ACHIEVEMENT_1, Config::ACHIEVEMENT_2, Config::ACHIEVEMENT_3, Config::ACHIEVEMENT_4},
                        Config::ACHIEVEMENT_9, PREF_ONLINE_GAME_WINS_IN_A_ROW};
constexpr Track kOneDevice{{Config::ACHIEVEMENT_5, Config::ACHIEVEMENT_6, Config::ACHIEVEMENT_7, Config::ACHIEVEMENT_8},
                           Config::ACHIEVEMENT_10, PREF_SINGLEPLAYER_WINS_IN_A_ROW};

// What a call's end does: it is logged, and a failure is a usage event.
platform::GamesService::Done Ended(const std::string& id, const char* op, const char* failure) {
    return [id, op, failure](const platform::ServiceResult& r) {
        engine::World::Current().Log("achievement", {{"id", id}, {"op", op}, {"ok", r.ok}});
        if (!r.ok) signed_in::LogFailure("Achievements", failure);
    };
}

}  // namespace

Achievements* Achievements::Instance() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->Instance<Achievements>() : nullptr;
}

void Achievements::Awake() { world().RegisterInstance(this); }
void Achievements::OnDestroy() { world().UnregisterInstance(this); }

void Achievements::UpdateAchievements(int result) {
    const Track& track = signed_in::PlayedType() == GameType::Multiplayer ? kOnline : kOneDevice;
    // Any result but a win ends the streak; the counter moves signed in or not.
    if (result != GameController::GAME_RESULT_WIN) {
        Prefs::Save(track.streakPref, 0);
        return;
    }
    Achievements* a = Instance();
    if (a)
        for (const char* setting : track.steps) a->IncrementAchievement(Config::Get(setting));
    int wins = Prefs::Load(track.streakPref, 0) + 1;
    if (wins == WINS_IN_A_ROW_TO_UNLOCK && a) a->UnclockAchievement(Config::Get(track.streakUnlock));
    Prefs::Save(track.streakPref, wins);
}

void Achievements::IncrementAchievement(const std::string& id) {
    if (platform::GamesService* s = signed_in::Service()) s->IncrementAchievement(id, 1, Ended(id, "increment", "IncrementAchievement-failed"));
}

void Achievements::UnclockAchievement(const std::string& id) {
    if (platform::GamesService* s = signed_in::Service()) s->ReportAchievementProgress(id, 100.0, Ended(id, "unlock", "UnclockAchievement-failed"));
}

}  // namespace quenlit
