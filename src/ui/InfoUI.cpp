/*
 * Registers the information screen with the current world so that it can be looked up, opens its
 * panel through UIController, and refits the scroll view when the advertising banner's visibility
 * changes.
 */
#include "ui/InfoUI.h"

#include "core/EventHandler.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "ui/UIController.h"

namespace quenlit {

InfoUI* InfoUI::Instance() { return engine::World::Current().Instance<InfoUI>(); }
void InfoUI::Awake() { world().RegisterInstance(this); }
void InfoUI::OnDestroy() { world().UnregisterInstance(this); }

void InfoUI::OnEnable() { EventHandler::onAdBannerVisibilityChange().Subscribe(Bind<&InfoUI::HandleAdBannerVisibilityChange>(this)); }
void InfoUI::OnDisable() { EventHandler::onAdBannerVisibilityChange().Unsubscribe(Bind<&InfoUI::HandleAdBannerVisibilityChange>(this)); }

void InfoUI::Show() {
    if (UIController* ui = UIController::Instance()) ui->ShowPanel(panel);
}

void InfoUI::HandleAdBannerVisibilityChange() {
    engine::GameObject* scroll = panel ? panel->Find("ScrollView") : nullptr;
    if (!scroll) return;
    float lift = UIController::BannerLift();
    // Only the lower-left corner is set, so the scroll view gives up height to the banner while
    // its top edge stays.
    scroll->rectTransform().offsetMin = {0, lift};
}

}  // namespace quenlit
