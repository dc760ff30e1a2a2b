/*
 * Copies the current sound and usage-statistics states into the two switches each time the screen
 * opens, then hands the panel to UIController, which closes the screen before it. A missing switch
 * is skipped and the rest still runs.
 */
#include "ui/SettingsUI.h"

#include "core/GameController.h"
#include "engine/GameObject.h"
#include "engine/Toggle.h"
#include "engine/World.h"
#include "services/Analytics.h"
#include "ui/UIController.h"

namespace quenlit {

SettingsUI* SettingsUI::Instance() { return engine::World::Current().Instance<SettingsUI>(); }
void SettingsUI::Awake() { world().RegisterInstance(this); }
void SettingsUI::OnDestroy() { world().UnregisterInstance(this); }

void SettingsUI::Show() {
    // The sound can change elsewhere (the main menu's button): show it as it is now.
    engine::GameObject* go = panel ? panel->FindDeep("SoundToggle") : nullptr;
    auto* sound = go ? go->GetComponent<engine::Toggle>() : nullptr;
    if (GameController* gc = GameController::Instance(); sound && gc) sound->SetIsOn(gc->sound(), false);
    engine::GameObject* usageObject = panel ? panel->FindDeep("UsageStatisticsToggle") : nullptr;
    if (auto* usage = usageObject ? usageObject->GetComponent<engine::Toggle>() : nullptr) usage->SetIsOn(Analytics::SharingUsageStatistics(), false);
    // Comes last, so the switches already hold their values when the panel turns active.
    if (UIController* ui = UIController::Instance()) ui->ShowPanel(panel);
}

}  // namespace quenlit
