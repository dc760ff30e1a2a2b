/*
 * Keeps the hub's event lists in the current World and hands out references to them, so
 * subscribers and raisers meet only under the same World.
 */
#include "core/EventHandler.h"

#include "engine/World.h"

namespace quenlit {

namespace {
struct Lists {
    Event<int> sideClicked;
    Event<> boxFilled;
    Event<> nextPlayer;
    Event<> orientationChanged;
    Event<> resolutionChanged;
    Event<> bannerVisibility;
    Event<bool> playServices;
    Event<bool> internet;
};
// Looked up afresh on each call: unsubscribing while another World is current searches that
// World's lists and leaves the original subscription in place.
Lists& L() { return engine::World::Current().Local<Lists>(); }
}  // namespace

Event<int>& EventHandler::onSideClicked() { return L().sideClicked; }
Event<>& EventHandler::onBoxFilled() { return L().boxFilled; }
Event<>& EventHandler::onNextPlayer() { return L().nextPlayer; }
Event<>& EventHandler::onScreenOrientationChanged() { return L().orientationChanged; }
Event<>& EventHandler::onScreenResolutionChanged() { return L().resolutionChanged; }
Event<>& EventHandler::onAdBannerVisibilityChange() { return L().bannerVisibility; }
Event<bool>& EventHandler::onPlayServicesConnectionChange() { return L().playServices; }
Event<bool>& EventHandler::onInternetConnectionStatusChanged() { return L().internet; }

}  // namespace quenlit
