/*
 * Runs one banner and one interstitial as small state machines, driven on one side by the static
 * calls and on the other by the service's load notifications. A request made before an advert has
 * loaded can leave a show-when-ready flag set, which the loaded handler reads when the advert
 * arrives. A view is created on the first load and reused by later ones until it is destroyed. Its
 * handlers hold a bare pointer to this object, so destroying an advert detaches them first.
 */
#include "services/Ads.h"

#include "core/EventHandler.h"
#include "engine/World.h"
#include "platform/ads/AdsSdk.h"
#include "util/Config.h"
#include "util/ScreenUtil.h"

namespace quenlit {

using platform::AdsSdk;

Ads::Ads() {
    if (AdsSdk* sdk = AdsSdk::Instance()) sdk->Initialize([] {});
}

Ads::~Ads() = default;

Ads& Ads::Instance() { return engine::World::Current().Local<Ads>(); }

bool Ads::BannerVisible() { return Instance().mBannerVisible; }
bool Ads::ShowBannerWhenReady() { return Instance().mShowBannerWhenReady; }
bool Ads::InterstitialLoaded() { return Instance().mInterstitialLoaded; }
bool Ads::InterstitialIsLoading() { return Instance().mInterstitialIsLoading; }

// Returns early when nothing changes, so listeners hear of real changes only. The flag is stored
// before the event goes out because BannerHeight() reads it, and a listener asking for the height
// must get the new answer.
void Ads::SetBannerVisible(bool visible) {
    Ads& a = Instance();
    if (a.mBannerVisible == visible) return;
    a.mBannerVisible = visible;
    EventHandler::OnAdBannerVisibilityChange();
}

// Records the wish first, then shows a loaded banner, waits for one that is loading, or starts a
// load. During a retry after a failure the loading flag is false, so a call then lands in
// LoadBanner and the count of tries starts again from 0.
void Ads::ShowBanner() {
    Ads& a = Instance();
    a.mShowBannerWhenReady = true;
    if (a.mBannerView && a.mBannerLoaded) {
        a.mBannerView->Show();
        SetBannerVisible(true);
    } else if (a.mBannerView && a.mBannerIsLoading) {
        // It shows when it has loaded.
    } else {
        LoadBanner();
    }
}

void Ads::HideBanner() {
    Ads& a = Instance();
    // Cleared even when there is no view yet, so that a load still under way ends in HideBanner
    // rather than on screen.
    a.mShowBannerWhenReady = false;
    if (!a.mBannerView) return;
    a.mBannerView->Hide();
    SetBannerVisible(false);
}

void Ads::LoadBanner() {
    Ads& a = Instance();
    a.mBannerIsLoading = true;
    a.mBannerLoadTries = 0;
    if (a.mBannerView) {
        // A visible banner is taken down before its view is loaded again; HandleBannerLoaded
        // brings it back if it is still wanted.
        if (a.mBannerVisible) {
            a.mBannerView->Hide();
            SetBannerVisible(false);
        }
        a.mBannerLoaded = false;
        a.mBannerView->LoadAd(platform::AdRequest{});
    } else {
        a.mBannerLoaded = false;
        a.RequestBanner();
    }
}

void Ads::RequestBanner() {
    AdsSdk* sdk = AdsSdk::Instance();
    if (!sdk) return;
    mBannerView = sdk->CreateBanner(Config::Get(Config::ADS_BANNER_UNIT), platform::BannerView::Size::SmartBanner,
                                    platform::BannerView::Position::Bottom);
    // The handlers are attached before LoadAd so that no outcome can arrive unheard.
    mBannerView->OnAdLoaded = [this](const platform::AdEventArgs& args) { HandleBannerLoaded(args); };
    mBannerView->OnAdFailedToLoad = [this](const platform::AdEventArgs&) { HandleBannerFailed(); };
    mBannerView->LoadAd(platform::AdRequest{});
}

void Ads::HandleBannerLoaded(const platform::AdEventArgs& args) {
    mBannerIsLoading = false;
    // A service may hand a failure to the loaded handler; its arguments tell.
    if (dynamic_cast<const platform::AdFailedToLoadEventArgs*>(&args)) return HandleBannerFailed();
    mBannerLoaded = true;
    // mBannerLoaded is already true here, so ShowBanner takes its first branch and does not start
    // another load.
    if (mShowBannerWhenReady) ShowBanner();
    else HideBanner();
}

void Ads::HandleBannerFailed() {
    mBannerLoaded = false;
    mBannerIsLoading = false;
    // A retry does not count as loading: ShowBanner may start a fresh round meanwhile.
    if (++mBannerLoadTries <= BANNER_LOAD_TRIES && mBannerView) mBannerView->LoadAd(platform::AdRequest{});
}

// Leaves mShowBannerWhenReady alone, so after ReloadAds the new banner appears only if the old one
// was wanted.
void Ads::DestroyBanner() {
    Ads& a = Instance();
    SetBannerVisible(false);
    a.mBannerLoaded = false;
    a.mBannerIsLoading = false;
    if (!a.mBannerView) return;
    a.mBannerView->OnAdLoaded = nullptr;
    a.mBannerView->OnAdFailedToLoad = nullptr;
    a.mBannerView->Destroy();
    a.mBannerView.reset();
}

void Ads::LoadInterstitial() {
    Ads& a = Instance();
    a.mInterstitialLoadTries = 0;
    a.mInterstitialLoaded = false;
    a.mInterstitialIsLoading = true;
    if (a.mInterstitialAd) a.mInterstitialAd->LoadAd(platform::AdRequest{});
    else a.RequestInterstitial();
}

void Ads::RequestInterstitial() {
    AdsSdk* sdk = AdsSdk::Instance();
    if (!sdk) return;
    mInterstitialAd = sdk->CreateInterstitial(Config::Get(Config::ADS_INTERSTITIAL_UNIT));
    mInterstitialAd->OnAdLoaded = [this](const platform::AdEventArgs& args) { HandleInterstitialLoaded(args); };
    mInterstitialAd->OnAdFailedToLoad = [this](const platform::AdEventArgs&) { HandleInterstitialFailed(); };
    mInterstitialAd->OnAdOpening = [this](const platform::AdEventArgs&) { mInterstitialLoaded = false; };
    mInterstitialAd->LoadAd(platform::AdRequest{});
}

void Ads::HandleInterstitialLoaded(const platform::AdEventArgs& args) {
    mInterstitialIsLoading = false;
    if (dynamic_cast<const platform::AdFailedToLoadEventArgs*>(&args)) {
        mInterstitialLoaded = false;
        if (++mInterstitialLoadTries <= INTERSTITIAL_LOAD_TRIES && mInterstitialAd) mInterstitialAd->LoadAd(platform::AdRequest{});
        return;
    }
    mInterstitialLoaded = true;
    if (mShowInterstitialWhenReady) {
        // The wish is used up before showing, so a later load does not put an advert on screen
        // unasked.
        mShowInterstitialWhenReady = false;
        ShowInterstitialAd();
    }
}

void Ads::HandleInterstitialFailed() {
    // The loading flag stays as it was: true after a failed LoadInterstitial.
    mInterstitialLoaded = false;
    if (++mInterstitialLoadTries <= INTERSTITIAL_LOAD_TRIES && mInterstitialAd) mInterstitialAd->LoadAd(platform::AdRequest{});
}

void Ads::ShowInterstitialAd() {
    Ads& a = Instance();
    // Asks the advert itself rather than mInterstitialLoaded, and does nothing when it is not
    // ready.
    if (!a.mInterstitialAd || !a.mInterstitialAd->IsLoaded()) return;
    a.mInterstitialAd->Show();
    a.mInterstitialLoaded = false;
}

void Ads::ShowInterstitialAd(bool showWhenReady) {
    Ads& a = Instance();
    if (a.mInterstitialAd && a.mInterstitialAd->IsLoaded()) return ShowInterstitialAd();
    if (!showWhenReady) return;
    a.mShowInterstitialWhenReady = true;
    // With a load already under way, the flag set above is enough: HandleInterstitialLoaded shows
    // the advert.
    if (!a.mInterstitialIsLoading) LoadInterstitial();
}

engine::Co Ads::ShowInterstitialAd(float delay) {
    co_await engine::WaitSeconds{delay};
    // Readiness is checked only after the wait, so an advert that loads during the delay is still
    // shown.
    ShowInterstitialAd();
}

void Ads::ReloadAds() {
    Ads& a = Instance();
    if (a.mBannerLoaded || a.mBannerIsLoading) {
        DestroyBanner();
        LoadBanner();
    }
    if (a.mInterstitialLoaded || a.mInterstitialIsLoading) {
        DestroyInterstitial();
        LoadInterstitial();
    }
}

void Ads::DestroyInterstitial() {
    Ads& a = Instance();
    a.mInterstitialLoaded = false;
    a.mInterstitialIsLoading = false;
    if (!a.mInterstitialAd) return;
    a.mInterstitialAd->OnAdLoaded = nullptr;
    a.mInterstitialAd->OnAdFailedToLoad = nullptr;
    a.mInterstitialAd->OnAdOpening = nullptr;
    a.mInterstitialAd->Destroy();
    a.mInterstitialAd.reset();
}

void Ads::DestroyAds() {
    DestroyBanner();
    DestroyInterstitial();
}

float Ads::BannerTypeHeight() {
    float d = ScreenUtil::displaySize(), dpi = ScreenUtil::dpi();
    float h = static_cast<float>(ScreenUtil::height());
    bool portrait = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Portrait;
    if (d > 0 && dpi > 0) {
        if (portrait && d < 7) return BANNER_HEIGHT_UNDER_720;
        // Pixels become density-independent units at 160 dpi: a landscape phone under 7 inches,
        // 1080 pixels high at 480 dpi, has 360 units and gets 32. A 10 inch screen 1600 pixels
        // high at 320 dpi has 800 units and gets 90.
        float units = h / (dpi / 160);
        if (units <= 400 && d < 7) return BANNER_HEIGHT_UNDER_400;
        return units <= 720 ? BANNER_HEIGHT_UNDER_720 : BANNER_HEIGHT_OVER_720;
    }
    // Without a known diagonal and density, the raw pixel height has to decide.
    if (portrait && h <= 1080) return BANNER_HEIGHT_UNDER_720;
    if (h > 720) return BANNER_HEIGHT_OVER_720;
    return h > 400 ? BANNER_HEIGHT_UNDER_720 : BANNER_HEIGHT_UNDER_400;
}

float Ads::BannerHeight() {
    Ads& a = Instance();
    if (!a.mBannerVisible) return 0;
    if (a.mBannerView) {
        // The view's own height is preferred when positive. Otherwise the estimate is scaled to
        // pixels, for example 50 units at 480 dpi give 150, or used unscaled when the density is
        // unknown.
        float reported = a.mBannerView->GetHeightInPixels();
        if (reported > 0) return reported;
    }
    float dpi = ScreenUtil::dpi();
    return dpi > 0 ? BannerTypeHeight() * dpi / 160 : BannerTypeHeight();
}

}  // namespace quenlit
