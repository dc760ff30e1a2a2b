/*
 * Shows the scores of one leaderboard at a time, chosen by mCurrent and mTab. Opening loads the
 * list of leaderboards first and its answer starts the first score load; after that, changing the
 * tab or stepping to another leaderboard loads scores again. Answers with an outdated ticket are
 * dropped, so a slow one cannot replace the rows of a later choice.
 */
#include "platform/gamesservice/LeaderboardsScreen.h"

#include "engine/Widgets.h"
#include "platform/gamesservice/GamesServiceClient.h"

namespace quenlit::platform {

void LeaderboardsScreen::OnOpened() {
    GamesServiceClient* s = service();
    if (!s) return;
    ShowTabs();
    std::uint64_t ticket = BeginLoad();
    ClearRows();
    ShowEmpty("Loading...");
    s->LoadLeaderboards([this, ticket](const ServiceResult& r, const std::vector<ServiceLeaderboard>& list) {
        if (!Current(ticket)) return;
        mLeaderboards = list;
        // The new list may be shorter than the last: with mCurrent at 4 and three leaderboards,
        // the index falls back to 0.
        if (mCurrent >= mLeaderboards.size()) mCurrent = 0;
        if (!r.ok || mLeaderboards.empty()) {
            ShowEmpty(r.ok ? "No leaderboards yet." : "");
            if (!r.ok) ShowError(Explain(r));
            return;
        }
        LoadScores();
    });
}

// Before the leaderboards have arrived this only records and marks the tab, as LoadScores()
// returns early; the load begun by OnOpened() then uses it.
void LeaderboardsScreen::SetTab(GamesService::LeaderboardCollection tab) {
    mTab = tab;
    ShowTabs();
    LoadScores();
}

void LeaderboardsScreen::Step(int by) {
    if (mLeaderboards.empty()) return;
    const int n = static_cast<int>(mLeaderboards.size());
    // Wraps at both ends. The added n is needed because % keeps a negative sign: with n = 3,
    // stepping -1 from 0 gives -1, then 2; stepping +1 from 2 gives 0.
    mCurrent = static_cast<std::size_t>(((static_cast<int>(mCurrent) + by) % n + n) % n);
    LoadScores();
}

void LeaderboardsScreen::ShowTabs() const {
    const bool friends = mTab == GamesService::LeaderboardCollection::Friends;
    if (engine::GameObject* p = Child("PublicTab"))
        if (engine::GameObject* mark = p->FindDeep("Selected")) mark->SetActive(!friends);
    if (engine::GameObject* f = Child("FriendsTab"))
        if (engine::GameObject* mark = f->FindDeep("Selected")) mark->SetActive(friends);
}

void LeaderboardsScreen::LoadScores() {
    GamesServiceClient* s = service();
    if (!s || mLeaderboards.empty()) return;
    if (engine::Text* t = TextOf("LeaderboardName")) t->text = mLeaderboards[mCurrent].name;
    std::uint64_t ticket = BeginLoad();
    ClearRows();
    ShowError("");
    ShowEmpty("Loading...");
    s->LoadScores(mLeaderboards[mCurrent].id, GamesService::LeaderboardStart::Top, ROWS, mTab, GamesService::LeaderboardSpan::AllTime,
                  [this, ticket](GamesService::ScoresStatus status, const std::vector<ServiceScore>& scores) {
                      if (!Current(ticket)) return;
                      // Every status except Failure counts as loaded, and an empty result is then
                      // no error but gets the hint below.
                      const bool ok = status != GamesService::ScoresStatus::Failure;
                      mScores = ok ? scores : std::vector<ServiceScore>{};
                      for (const ServiceScore& sc : mScores)
                          if (engine::GameObject* row = AddRow()) ShowRow(*row, sc);
                      ShowEmpty(ok && mScores.empty() ? "No scores yet. Win a game to be the first!" : "");
                      if (!ok) ShowError("Cannot load the scores. Try again later.");
                  });
}

void LeaderboardsScreen::ShowRow(engine::GameObject& row, const ServiceScore& s) const {
    if (engine::Text* t = TextIn(row, "Rank")) t->text = std::to_string(s.rank);
    if (engine::Text* t = TextIn(row, "Name")) t->text = s.playerName;
    if (engine::Text* t = TextIn(row, "Score")) t->text = std::to_string(s.value);
    if (engine::GameObject* mark = row.FindDeep("OwnMark")) mark->SetActive(s.own);
    for (const char* name : {"Rank", "Name", "Score"})
        if (engine::Text* t = TextIn(row, name)) t->bold = s.own;
}

}  // namespace quenlit::platform
