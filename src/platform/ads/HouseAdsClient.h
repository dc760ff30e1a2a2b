// The advertising service's stand-in: house adverts from quenlit-server's /ads routes at
// the game's `endpoint`, asked for with the ad unit ids of the game's settings. It draws
// its own views on a canvas above every screen of the game: the banner across the full
// width at the bottom, as tall as a smart banner is on this screen (32, 50 or 90
// density-independent units by the screen's height), opening its target when tapped;
// the interstitial over everything with a close control, taking every press and the back
// key while it shows. With the `ads` setting off nothing fills (each load fails a frame
// later), for games run without the server. Every request and notification is a harness
// event "ad" {kind, what, ...}. One per World, on the scene's "AdsOverlay".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Screen.h"
#include "platform/ads/AdsSdk.h"

namespace engine {
class Button;
class Canvas;
class GameObject;
class Image;
struct PixelImage;
class Text;
}  // namespace engine

namespace quenlit::platform {

class HouseAdsClient : public engine::Behaviour, public AdsSdk {
public:
    static constexpr int OVERLAY_SORTING_ORDER = 1000;

    static HouseAdsClient* Instance();
    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

    void Initialize(std::function<void()> done) override;
    std::unique_ptr<BannerView> CreateBanner(const std::string& adUnitId, BannerView::Size size, BannerView::Position position) override;
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    bool OnBackKey() override;

    // Whether adverts are wanted and the server's address, asked at each load, so a change of
    // the game's settings applies to the next one. Until they are given nothing fills.
    void SetSource(std::function<bool()> enabled, std::function<std::string()> endpoint);

    // A smart banner's height in pixels on this screen.
    static float SmartBannerHeight(const engine::Screen& screen);
    bool bannerShowing() const;
    bool interstitialShowing() const;

    // What the banner views and interstitials it hands out ask of it.
    struct Slot;
    void StartLoad(const std::shared_ptr<Slot>& slot);
    void Open(const std::shared_ptr<Slot>& slot);

private:
    engine::Co Load(std::shared_ptr<Slot> slot, std::uint64_t generation);
    void CloseInterstitial();
    void Click(const std::shared_ptr<Slot>& slot);
    void Note(const Slot& slot, const char* what, const std::string& detailKey = {}, const std::string& detail = {});
    void BuildViews();

    // What the views are laid out from; while it holds, the last layout stands.
    struct Layout {
        float canvasW = -1, canvasH = -1;
        engine::Screen screen;
        bool interstitial = false;
        const engine::PixelImage* interstitialPicture = nullptr;
        bool banner = false;
        const engine::PixelImage* bannerPicture = nullptr;
        std::string headline;
    };
    engine::Canvas* mCanvas = nullptr;
    Layout mLaidOut;
    engine::GameObject* mBanner = nullptr;
    engine::Image* mBannerPicture = nullptr;
    engine::Text* mBannerHeadline = nullptr;
    engine::GameObject* mInterstitial = nullptr;
    engine::Image* mInterstitialPicture = nullptr;
    engine::Text* mInterstitialHeadline = nullptr;
    std::shared_ptr<Slot> mBannerShown;        // the banner view last shown
    std::shared_ptr<Slot> mInterstitialShown;  // the interstitial on screen
    std::function<bool()> mEnabled;
    std::function<std::string()> mEndpoint;
};

}  // namespace quenlit::platform
