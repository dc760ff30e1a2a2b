// Banner and full-screen adverts. With no advertising service on this device the banner
// is never visible and has no height, and interstitials are never shown.
#pragma once

#include "engine/Coroutine.h"

namespace quenlit {

class Ads {
public:
    static bool BannerVisible() { return false; }
    static int BannerHeight() { return 0; }
    static void ShowBanner() {}
    static void LoadInterstitial() {}
    static void ReloadAds() {}
    static void DestroyBanner() {}
    static void DestroyInterstitial() {}
    static engine::Co ShowInterstitialAd(float delay);
};

}  // namespace quenlit
