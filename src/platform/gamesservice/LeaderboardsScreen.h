// The service's leaderboards screen: one leaderboard at a time (previous / next switch
// between them), its public or friends ranking on two tabs, each row with the rank, the
// player's name and score; the player's own row stands out.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/gamesservice/GamesService.h"
#include "platform/gamesservice/ServiceScreen.h"

namespace quenlit::platform {

class LeaderboardsScreen : public ServiceScreen {
public:
    static constexpr int ROWS = 25;

    void ShowPublic() { SetTab(GamesService::LeaderboardCollection::Public); }
    void ShowFriends() { SetTab(GamesService::LeaderboardCollection::Friends); }
    void Next() { Step(1); }
    void Previous() { Step(-1); }
    GamesService::LeaderboardCollection tab() const { return mTab; }
    const std::vector<ServiceLeaderboard>& leaderboards() const { return mLeaderboards; }
    std::size_t current() const { return mCurrent; }
    const std::vector<ServiceScore>& scores() const { return mScores; }

protected:
    void OnOpened() override;

private:
    void SetTab(GamesService::LeaderboardCollection tab);
    void Step(int by);
    void LoadScores();
    void ShowTabs() const;
    void ShowRow(engine::GameObject& row, const ServiceScore& s) const;

    std::vector<ServiceLeaderboard> mLeaderboards;
    std::size_t mCurrent = 0;
    GamesService::LeaderboardCollection mTab = GamesService::LeaderboardCollection::Public;
    std::vector<ServiceScore> mScores;
};

}  // namespace quenlit::platform
