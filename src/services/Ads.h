// Banner and full-screen adverts through the advertising service. One banner at the bottom
// of the screen, shown from the main menu onwards; one interstitial, loaded when a game
// starts and shown after a game ends, on quitting to the menu and on leaving a networked
// match. A failed load is retried BANNER_LOAD_TRIES (INTERSTITIAL_LOAD_TRIES) times, then
// the advert stays away until the next explicit load. Every change of the banner's
// visibility raises the hub's banner-visibility event once, so screens keep their content
// above it; BannerHeight() is 0 while it is hidden. The state is one per World, made the
// first time it is used; the service's notifications arrive on the main thread.
#pragma once

#include <memory>

#include "engine/Coroutine.h"

namespace quenlit {

namespace platform {
class BannerView;
class InterstitialAd;
struct AdEventArgs;
}  // namespace platform

class Ads {
public:
    static constexpr float BANNER_HEIGHT_UNDER_400 = 32;
    static constexpr float BANNER_HEIGHT_UNDER_720 = 50;
    static constexpr float BANNER_HEIGHT_OVER_720 = 90;
    static constexpr int BANNER_LOAD_TRIES = 3;
    static constexpr int INTERSTITIAL_LOAD_TRIES = 3;

    static void ShowBanner();
    static void HideBanner();
    static void LoadBanner();
    static void LoadInterstitial();
    // Shows the interstitial now if one is loaded; it is not reloaded here.
    static void ShowInterstitialAd();
    // As above; when none is loaded and showWhenReady, loads one and shows it when it comes.
    static void ShowInterstitialAd(bool showWhenReady);
    // A timed sequence: waits `delay` seconds, then ShowInterstitialAd().
    static engine::Co ShowInterstitialAd(float delay);
    // After a rotation: destroys and reloads whichever advert is loaded or loading.
    static void ReloadAds();
    static void DestroyBanner();
    static void DestroyInterstitial();
    static void DestroyAds();

    static bool BannerVisible();
    static void SetBannerVisible(bool visible);
    static bool ShowBannerWhenReady();
    static bool InterstitialLoaded();
    static bool InterstitialIsLoading();
    // Screen pixels; 0 while the banner is hidden.
    static float BannerHeight();
    // Density-independent units, for this screen's diagonal, density and height.
    static float BannerTypeHeight();

    // The per-World state (public for World::Local).
    Ads();
    ~Ads();

private:
    static Ads& Instance();
    void RequestBanner();
    void RequestInterstitial();
    void HandleBannerLoaded(const platform::AdEventArgs& args);
    void HandleBannerFailed();
    void HandleInterstitialLoaded(const platform::AdEventArgs& args);
    void HandleInterstitialFailed();

    std::unique_ptr<platform::BannerView> mBannerView;
    int mBannerLoadTries = 0;
    bool mBannerVisible = false;
    bool mBannerLoaded = false;
    bool mBannerIsLoading = false;
    bool mShowBannerWhenReady = true;
    std::unique_ptr<platform::InterstitialAd> mInterstitialAd;
    int mInterstitialLoadTries = 0;
    bool mInterstitialLoaded = false;
    bool mInterstitialIsLoading = false;
    bool mShowInterstitialWhenReady = false;
};

}  // namespace quenlit
