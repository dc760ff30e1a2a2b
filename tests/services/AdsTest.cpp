// Adverts from quenlit-server through the game: retries of a banner that does not fill,
// the banner's heights, a rotation with both adverts loaded, the interstitial after a
// game and what it does to input, and the banner's tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/EventHandler.h"
#include "core/GameController.h"
#include "core/Side.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "platform/ads/HouseAdsClient.h"
#include "services/Ads.h"
#include "support/ServiceServer.h"
#include "support/ShellDevice.h"
#include "util/Config.h"

namespace quenlit::test {
namespace {

namespace fs = std::filesystem;
using platform::HouseAdsClient;

// The whole table of the banner's type height, by screen size, density and orientation.
TEST(AdsHeights, TheTypeHeightFollowsTheDevicesDiagonalDensityAndHeight) {
    struct Case {
        int w, h;
        float dpi;
        float expected;
    };
    const Case cases[] = {
        {1080, 1920, 420, 50},  // phone upright: under 7 inches
        {1920, 1080, 420, 50},  // the same turned: h = 411 units
        {1280, 720, 320, 32},   // phone turned, h = 360 units
        {1600, 2560, 320, 90},  // tablet upright, 9.4 inches, h = 1280 units
        {2560, 1600, 320, 90},  // tablet turned, h = 800 units
        {1200, 1920, 240, 90},  // 9.4-inch tablet upright: h = 1280 units
        {480, 800, 0, 50},      // no density: upright and at most 1080 high
        {800, 480, 0, 50},      // no density, turned: 400 < 480 <= 720
        {1920, 1080, 0, 90},    // no density, turned, over 720
        {400, 300, 0, 32},      // no density, turned, at most 400
    };
    engine::World world("heights");
    engine::World::Scope scope(world);
    for (const Case& c : cases) {
        world.screen() = {c.w, c.h, c.dpi, -2};
        EXPECT_EQ(Ads::BannerTypeHeight(), c.expected) << c.w << "x" << c.h << "@" << c.dpi;
    }
    EXPECT_EQ(Ads::BannerHeight(), 0) << "hidden";
}

class AdsShell : public ::testing::Test {
protected:
    void Serve(std::vector<std::string> settings) {
        server = std::make_unique<ServiceServer>(dir / "server", std::move(settings));
        ASSERT_TRUE(server->Start());
        Config::Set(Config::ENDPOINT, server->httpUrl());
        device = std::make_unique<ShellDevice>();
        static const char key = 0;
        EventHandler::onAdBannerVisibilityChange().Subscribe({this, &key, [this] { visibility.push_back(Ads::BannerVisible()); }});
    }
    ~AdsShell() override {
        device.reset();
        Config::ResetToDefaults();
        server.reset();
        fs::remove_all(dir);
    }
    // Frames (leaving the server a moment each) until `done`; false after 10 s.
    bool FramesUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            device->Run({"frames 1"});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::size_t Count(const std::string& kind, const std::string& what) const {
        std::size_t n = 0;
        for (const engine::LogEvent& e : device->Events("ad")) n += ShellDevice::Text(e, "kind") == kind && ShellDevice::Text(e, "what") == what;
        return n;
    }
    void EndGame() {
        device->Run({"game size=2 ai=off aistarts=off"});
        GameController* gc = GameController::Instance();
        for (int id = 0; id < 12; ++id) gc->side(id)->OnClick();
        ASSERT_EQ(gc->gameState, GameController::GameState::Ended);
    }

    fs::path dir = fs::temp_directory_path() / ("quenlit-ads-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<ServiceServer> server;
    std::unique_ptr<ShellDevice> device;
    std::vector<bool> visibility;
};

TEST_F(AdsShell, ABannerIsTriedFourTimesAndOpeningTheMenuAgainAllowsFourMore) {
    if (!ServiceServer::Available()) GTEST_SKIP() << "no quenlit-server in this build";
    ASSERT_NO_FATAL_FAILURE(Serve({"ads-fill=0"}));
    ASSERT_TRUE(FramesUntil([&] { return Count("banner", "failed") == 4; }));
    device->Run({"frames 30"});
    EXPECT_EQ(Count("banner", "request"), 4u);
    device->Run({"call MainMenuUI.Singleplayer", "key back"});  // back on the menu: Show, so ShowBanner
    ASSERT_TRUE(FramesUntil([&] { return Count("banner", "failed") == 8; }));
    device->Run({"frames 30"});
    EXPECT_EQ(Count("banner", "request"), 8u);
    EXPECT_FALSE(Ads::BannerVisible());
    EXPECT_EQ(Ads::BannerHeight(), 0);
    EXPECT_TRUE(visibility.empty());
}

TEST_F(AdsShell, RotatingWithBothAdvertsLoadedReloadsBothAndTheBannerComesBack) {
    if (!ServiceServer::Available()) GTEST_SKIP() << "no quenlit-server in this build";
    ASSERT_NO_FATAL_FAILURE(Serve({}));
    ASSERT_TRUE(FramesUntil([&] { return Ads::BannerVisible(); }));
    EXPECT_EQ(Ads::BannerHeight(), HouseAdsClient::SmartBannerHeight(device->world->screen()));
    device->Run({"game size=3 ai=off aistarts=off"});
    ASSERT_TRUE(FramesUntil([&] { return Ads::InterstitialLoaded(); }));
    ASSERT_EQ(visibility, std::vector<bool>{true});
    device->world->screen() = {1920, 1080, 420, -2};
    ASSERT_TRUE(FramesUntil([&] { return Count("interstitial", "loaded") == 2 && Ads::BannerVisible(); }));
    EXPECT_EQ(visibility, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(Count("banner", "request"), 2u);
    EXPECT_EQ(Count("interstitial", "request"), 2u);
    // Turned, the banner is the smart height of a 411-unit-high screen.
    EXPECT_EQ(Ads::BannerHeight(), 50.0f * 420 / 160);
}

// A banner that arrives while a 15x15 game is on (the player started before it loaded)
// moves the undo bar above it and the board above that.
TEST_F(AdsShell, ABannerArrivingDuringAGamePlacesTheBoardAboveIt) {
    if (!ServiceServer::Available()) GTEST_SKIP() << "no quenlit-server in this build";
    ASSERT_NO_FATAL_FAILURE(Serve({"ads-latency-ms=300"}));
    device->world->screen() = {1920, 1080, 420, -2};  // turned, the board fills the height
    device->Run({"game size=15 ai=off aistarts=off"});
    ASSERT_FALSE(Ads::BannerVisible());
    ASSERT_TRUE(FramesUntil([&] { return Ads::BannerVisible(); }));
    device->Run({"frames 1"});
    const engine::Screen& screen = device->world->screen();
    float lowest = 0;
    GameController* gc = GameController::Instance();
    for (int id = 0; gc->side(id); ++id)
        lowest = std::max(lowest, engine::Camera::main()->WorldToScreenPoint(gc->side(id)->gameObject().WorldPosition()).y);
    EXPECT_GT(lowest, static_cast<float>(screen.height) / 2);
    EXPECT_LT(lowest, static_cast<float>(screen.height) - Ads::BannerHeight());
    // The undo bar, lifted above the banner, still lies under the board.
    engine::GameObject* tools = gc->mGamePanel->Find("ToolBar");
    ASSERT_TRUE(tools && tools->activeInHierarchy());
    EXPECT_LT(lowest, engine::ScreenRectOf(*tools).y);
}

TEST_F(AdsShell, TheInterstitialShowsFiveSecondsAfterAGameEndsTakesEveryPressAndCloses) {
    if (!ServiceServer::Available()) GTEST_SKIP() << "no quenlit-server in this build";
    ASSERT_NO_FATAL_FAILURE(Serve({}));
    device->Run({"game size=2 ai=off aistarts=off"});
    ASSERT_TRUE(FramesUntil([&] { return Ads::InterstitialLoaded(); }));
    EndGame();
    double ended = device->world->time();
    ASSERT_TRUE(FramesUntil([&] { return Count("interstitial", "opening") == 1; }));
    const engine::LogEvent opening = device->Events("ad").back();
    EXPECT_NEAR(opening.t - ended, GameController::INTERSTITIAL_DELAY, 1.5 / 60);
    EXPECT_FALSE(Ads::InterstitialLoaded());
    auto* client = HouseAdsClient::Instance();
    ASSERT_TRUE(client->interstitialShowing());

    // The rematch button lies under it: a press there does not reach it.
    device->Run({"tap RematchButton", "frames 2"});
    EXPECT_EQ(GameController::Instance()->gameState, GameController::GameState::Ended);
    // The back key closes the advert and nothing else.
    device->Run({"key back", "frames 1"});
    EXPECT_FALSE(client->interstitialShowing());
    EXPECT_EQ(Count("interstitial", "closed"), 1u);
    EXPECT_FALSE(device->IsOpen("QuitToMainMenuUI"));
    EXPECT_TRUE(device->IsOpen("GameUI"));
}

TEST_F(AdsShell, WithoutALoadedInterstitialAnEndedGameShowsNothingAndTheBannerOpensItsPage) {
    if (!ServiceServer::Available()) GTEST_SKIP() << "no quenlit-server in this build";
    ASSERT_NO_FATAL_FAILURE(Serve({}));
    ASSERT_TRUE(FramesUntil([&] { return Ads::BannerVisible(); }));
    device->Run({"tap AdBanner"});
    ASSERT_EQ(device->world->platform().openedUrls.size(), 1u);
    EXPECT_TRUE(device->world->platform().openedUrls[0].starts_with(server->httpUrl() + "/store/")) << device->world->platform().openedUrls[0];
    Config::Set(Config::ADS, "off");
    EndGame();  // its load fails a frame later
    device->Run({"frames 400"});
    EXPECT_EQ(Count("interstitial", "opening"), 0u);
    EXPECT_FALSE(HouseAdsClient::Instance()->interstitialShowing());
}

}  // namespace
}  // namespace quenlit::test
