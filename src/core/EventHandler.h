// The publish/subscribe hub between components that hold no reference to each other:
// board pieces announce drawn sides and filled boxes, the application manager screen and
// connectivity changes, adverts the banner, online play sign-in. Static members only;
// the lists live in the current World so that several devices can share a process.
// Handlers run synchronously, in subscription order; the hub catches nothing.
#pragma once

#include "core/Event.h"

namespace quenlit {

class EventHandler {
public:
    EventHandler() = delete;

    using Side = Handler<int>;
    using Box = Handler<>;
    using NextPlayer = Handler<>;
    using ScreenOrientationChange = Handler<>;
    using ScreenResolutionChange = Handler<>;
    using Ads = Handler<>;
    using PlayServices = Handler<bool>;
    using InternetConnection = Handler<bool>;

    static Event<int>& onSideClicked();
    static Event<>& onBoxFilled();
    static Event<>& onNextPlayer();
    static Event<>& onScreenOrientationChanged();
    static Event<>& onScreenResolutionChanged();
    static Event<>& onAdBannerVisibilityChange();
    static Event<bool>& onPlayServicesConnectionChange();
    static Event<bool>& onInternetConnectionStatusChanged();

    static void OnSideClicked(int id) { onSideClicked().Raise(id); }
    static void OnBoxFilled() { onBoxFilled().Raise(); }
    static void OnNextPlayer() { onNextPlayer().Raise(); }
    static void ScreenOrientationChanged() { onScreenOrientationChanged().Raise(); }
    static void ScreenResolutionChanged() { onScreenResolutionChanged().Raise(); }
    static void OnAdBannerVisibilityChange() { onAdBannerVisibilityChange().Raise(); }
    static void OnPlayServicesConnectionChange(bool connected) { onPlayServicesConnectionChange().Raise(connected); }
    static void InternetConnectionStatusChanged(bool isConnected) { onInternetConnectionStatusChanged().Raise(isConnected); }
};

}  // namespace quenlit
