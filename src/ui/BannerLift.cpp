/*
 * Recomputes the panel's lower offset from `bottom` on each call, so repeated banner changes never
 * add up, and listens only between OnEnable and OnDisable.
 */
#include "ui/BannerLift.h"

#include "core/EventHandler.h"
#include "engine/GameObject.h"
#include "ui/UIController.h"

namespace quenlit {

void BannerLift::OnEnable() {
    EventHandler::onAdBannerVisibilityChange().Subscribe(Bind<&BannerLift::Apply>(this));
    Apply();
}

void BannerLift::OnDisable() { EventHandler::onAdBannerVisibilityChange().Unsubscribe(Bind<&BannerLift::Apply>(this)); }

void BannerLift::Apply() {
    engine::RectTransform& rt = gameObject().rectTransform();
    engine::SetY(rt.offsetMin, bottom + UIController::BannerLift());
}

}  // namespace quenlit
