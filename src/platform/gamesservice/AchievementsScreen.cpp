/*
 * Hands LoadRows three things: the service call that loads the achievements, the list to keep them
 * in and the function that fills a row. ShowRow then turns an achievement into texts, a bar and a
 * mark.
 */
#include "platform/gamesservice/AchievementsScreen.h"

#include <algorithm>

#include "engine/Widgets.h"
#include "platform/gamesservice/GamesServiceClient.h"

namespace quenlit::platform {

void AchievementsScreen::Reload() {
    GamesServiceClient* s = service();
    if (!s) return;
    LoadRows([s](auto done) { s->LoadAchievements(std::move(done)); }, mAchievements,
             [this](engine::GameObject& row, std::size_t i) { ShowRow(row, mAchievements[i]); }, "No achievements yet.");
}

void AchievementsScreen::ShowRow(engine::GameObject& row, const ServiceAchievement& a) const {
    if (engine::Text* t = TextIn(row, "Name")) t->text = a.name;
    if (engine::Text* t = TextIn(row, "Description")) t->text = a.description;
    // At least 1, so the bar's division has no zero: with totalSteps 0 it is 0 / 1 while locked
    // and 1 / 1 once unlocked.
    int total = std::max(a.totalSteps, 1);
    int steps = a.unlocked ? total : std::clamp(a.currentSteps, 0, total);
    if (engine::GameObject* fill = row.FindDeep("Fill")) engine::SetX(fill->rectTransform().anchorMax, static_cast<float>(steps) / static_cast<float>(total));
    if (engine::Text* t = TextIn(row, "ProgressText"))
        t->text = a.unlocked ? "Unlocked" : a.incremental ? std::to_string(steps) + " / " + std::to_string(total) : "Locked";
    if (engine::GameObject* mark = row.FindDeep("UnlockedMark")) mark->SetActive(a.unlocked);
}

}  // namespace quenlit::platform
