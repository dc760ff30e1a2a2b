#include "core/Leaderboard.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/SignedInService.h"
#include "engine/World.h"
#include "platform/gamesservice/GamesService.h"
#include "util/Config.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"

namespace quenlit {

namespace {

using platform::GamesService;

// Where the last score posted to a leaderboard is remembered: the online game's has its
// own key, every other id shares the one-device key.
const char* RememberedKey(const std::string& id) {
    return id == Config::Get(Config::LEADERBOARD_ONLINE_GAME) ? PREF_ONLINE_GAME_LEADERBOARD_SCORE : PREF_SINGLEPLAYER_LEADERBOARD_SCORE;
}

void Logged(const std::string& id, const char* op, std::int64_t score, bool ok) {
    engine::World::Current().Log("leaderboard", {{"id", id}, {"op", op}, {"score", score}, {"ok", ok}});
}

}  // namespace

Leaderboard* Leaderboard::Instance() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->Instance<Leaderboard>() : nullptr;
}

void Leaderboard::Awake() { world().RegisterInstance(this); }
void Leaderboard::OnDestroy() { world().UnregisterInstance(this); }

void Leaderboard::UpdateLeaderboard(int result) {
    Leaderboard* l = Instance();
    if (!l) return;
    const bool online = signed_in::PlayedType() == GameController::GameType::Multiplayer;
    const int points = result == GameController::GAME_RESULT_WIN ? WIN_POINTS : result == GameController::GAME_RESULT_DRAW ? DRAW_POINTS : 0;
    l->IncrementLeaderboardScore(Config::Get(online ? Config::LEADERBOARD_ONLINE_GAME : Config::LEADERBOARD_SINGLEPLAYER), points);
}

void Leaderboard::IncrementLeaderboardScore(const std::string& leaderboardId, int scoreIncrement) {
    GamesService* s = signed_in::Service();
    if (!s) return;
    // The answer may come after the next game has begun: it carries what it needs and
    // finds this leaderboard again, as the World holds it then.
    s->LoadScores(leaderboardId, GamesService::LeaderboardStart::PlayerCentered, 1, GamesService::LeaderboardCollection::Friends,
                  GamesService::LeaderboardSpan::AllTime,
                  [leaderboardId, scoreIncrement](GamesService::ScoresStatus status, const std::vector<platform::ServiceScore>& scores) {
                      const bool usable = status != GamesService::ScoresStatus::Failure && scores.size() == 1;
                      Logged(leaderboardId, "load", usable ? scores[0].value : 0, usable);
                      Leaderboard* l = Instance();
                      if (usable) {
                          if (l) l->PostScoreToLeaderboard(leaderboardId, scores[0].value + scoreIncrement);
                          return;
                      }
                      if (l) l->PostScoreToLeaderboard(leaderboardId, Prefs::Load(RememberedKey(leaderboardId), 0) + std::int64_t{scoreIncrement});
                      signed_in::LogFailure("Leaderboard", "LoadScores-failed");
                  });
}

void Leaderboard::PostScoreToLeaderboard(const std::string& id, std::int64_t score) {
    GamesService* s = signed_in::Service();
    // Signed out while the score was being read: the service is not asked and the
    // remembered score stays as it was.
    if (!s) return;
    s->SubmitScore(id, score, [id, score](const platform::ServiceResult& r) {
        Logged(id, "post", score, r.ok);
        if (!r.ok) signed_in::LogFailure("Leaderboard", "PostScore-failed");
    });
    // Remembered at once, so a failed report leaves this device ahead of the service.
    Prefs::Save(RememberedKey(id), static_cast<int>(std::clamp<std::int64_t>(score, INT_MIN, INT_MAX)));
}

}  // namespace quenlit
