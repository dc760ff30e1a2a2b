// The service's achievements screen: every achievement with its name, what it asks for,
// a bar of the progress made (steps of an incremental one) and a mark once unlocked.
#pragma once

#include <vector>

#include "platform/gamesservice/GamesService.h"
#include "platform/gamesservice/ServiceScreen.h"

namespace quenlit::platform {

class AchievementsScreen : public ServiceScreen {
public:
    void Reload();
    const std::vector<ServiceAchievement>& achievements() const { return mAchievements; }

protected:
    void OnOpened() override { Reload(); }

private:
    void ShowRow(engine::GameObject& row, const ServiceAchievement& a) const;
    std::vector<ServiceAchievement> mAchievements;
};

}  // namespace quenlit::platform
