// The advertising service as the game sees it: a banner view at the bottom of the screen
// and full-screen interstitial adverts, each made for an ad unit id and loaded with a
// request. Every call is made on the main thread and returns at once; notifications
// (loaded, failed to load, and for an interstitial opening and closed) arrive later on
// the main thread, one at a time, and never after the object is destroyed or after its
// handler is cleared. One service per World; the game reaches it through Instance().
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quenlit::platform {

// A request built with the default settings; nothing is added to it.
struct AdRequest {};

// What a notification carries. A failed load carries AdFailedToLoadEventArgs.
struct AdEventArgs {
    virtual ~AdEventArgs() = default;
};
struct AdFailedToLoadEventArgs : AdEventArgs {
    std::string message;
};
using AdHandler = std::function<void(const AdEventArgs&)>;

class BannerView {
public:
    enum class Size { SmartBanner };  // full screen width, a height chosen for the screen
    enum class Position { Bottom };

    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Takes the banner off the screen for good; no notification follows.
    virtual void Destroy() = 0;
    virtual float GetHeightInPixels() const = 0;

    AdHandler OnAdLoaded;
    AdHandler OnAdFailedToLoad;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows a loaded advert over everything until the player closes it; one load, one show.
    virtual void Show() = 0;
    virtual void Destroy() = 0;

    AdHandler OnAdLoaded;
    AdHandler OnAdFailedToLoad;
    AdHandler OnAdOpening;
    AdHandler OnAdClosed;
};

class AdsSdk {
public:
    virtual ~AdsSdk() = default;
    // The current World's service, or nullptr when its scene has none.
    static AdsSdk* Instance();

    // `done` runs once the service is ready (on the main thread).
    virtual void Initialize(std::function<void()> done) = 0;
    virtual std::unique_ptr<BannerView> CreateBanner(const std::string& adUnitId, BannerView::Size size, BannerView::Position position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
    // The back key, asked before the game's own rules: closes an interstitial that shows
    // and answers true, or answers false.
    virtual bool OnBackKey() = 0;
};

}  // namespace quenlit::platform
