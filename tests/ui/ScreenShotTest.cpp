/*
 * Opens the listed screens on a range of device shapes and checks the layout: controls on the
 * display, nothing under the ad banner, toasts clear of the controls. Screens() says how to reach
 * each screen and which object proves it is there. ShotDevice builds a complete game for one
 * screen and one shape, runs those lines and returns the object, which the checks from ScreenFit.h
 * then measure. Wi-Fi files are shared through one folder per test, while the scene is new for
 * every combination. A last test breaks the layout on purpose to see that the overlap check
 * reports it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/Harness.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/RectMask.h"
#include "engine/ScrollRect.h"
#include "engine/Selectable.h"
#include "engine/World.h"
#include "engine/headless/OffscreenRenderer.h"
#include "platform/bluetooth/SimulatedRadio.h"
#include "platform/wifip2p/LocalWifiP2p.h"
#include "scene/GameScene.h"
#include "services/Ads.h"
#include "support/ServiceServer.h"
#include "util/Config.h"
#include "support/ScreenFit.h"

namespace quenlit::test {
namespace {

// The name also becomes part of a PNG file name, so two screens with the same name would overwrite
// each other's picture.
struct Screen {
    const char* name;
    std::vector<const char*> script;  // harness lines that open it
    const char* panel;                // the object that must be showing
};

// Every screen of the game and the harness lines that open it.
const std::vector<Screen>& Screens() {
    // Built once and used by both screen tests, so a new row is covered with and without the
    // banner. Scripts start from a fresh game on the main menu, which is why "menu" needs no
    // lines. HostPanel, ScanPanel and ClientPanel are used by the Bluetooth rows under their bare
    // names, so the Wi-Fi rows name the parent as well. The "frames 2" lines between calls let the
    // scene step before the next call acts on it.
    static const std::vector<Screen> screens = {
        {"menu", {}, "MainMenuUI"},
        {"setup", {"call MainMenuUI.Singleplayer"}, "GameSetupUI"},
        {"game", {"game size=7 ai=on aistarts=off", "side 0", "wait 0.5"}, "GameUI"},
        {"result", {"game size=2 ai=off", "side 0", "side 1", "side 2", "side 3", "side 4", "side 5", "side 6", "side 7", "side 8", "side 9",
                    "side 10", "side 11"},
         "ResultPanel"},
        {"settings", {"call MainMenuUI.Settings"}, "SettingsUI"},
        {"info", {"call InfoUI.Show"}, "InfoUI"},
        {"feedback", {"call MainMenuUI.Settings", "call FeedbackUI.Show"}, "FeedbackUI"},
        {"quit", {"key back"}, "QuitGameUI"},
        {"leave", {"game size=3 ai=off", "key back"}, "QuitToMainMenuUI"},
        {"nointernet", {"call NoInternetConnectionUI.Show"}, "NoInternetConnectionUI"},
        {"colours", {"call MainMenuUI.Singleplayer", "call GameSetupUI.ChangePlayerColor 2"}, "ColorPicker"},
        {"participant colours", {"call MultiplayerColorPicker.Show 15", "call MultiplayerColorPicker.DisableRow 1"}, "MultiplayerColorPicker"},
        {"toast", {"call Toast.Show 1 Request accepted"}, "ToastPanel"},
        {"bluetooth", {"call MainMenuUI.BluetoothGame"}, "BluetoothUI"},
        {"bluetooth scan", {"call MainMenuUI.BluetoothGame", "call BluetoothUI.ShowDiscoveryPanel", "frames 2", "call BluetoothUI.Scan",
                            "call Bluetooth.OnDeviceFound 00:11:22:33:44:09 Cy's laptop"},
         "ScanPanel"},
        {"bluetooth host", {"call MainMenuUI.BluetoothGame", "call BluetoothUI.StartHost", "call Bluetooth.OnDeviceConnected 00:11:22:33:44:02 Ann's phone",
                            "call Bluetooth.OnDeviceConnected 00:11:22:33:44:03 Bob's tablet in the kitchen, by the window"},
         "HostPanel"},
        {"bluetooth joined", {"call MainMenuUI.BluetoothGame", "call BluetoothUI.ShowDiscoveryPanel", "frames 2",
                              "call Bluetooth.OnConnectedToHost 00:11:22:33:44:02 Ann's phone"},
         "ClientPanel"},
        {"match setup", {"call MainMenuUI.BluetoothGame", "call BluetoothUI.StartHost", "call Bluetooth.OnDeviceConnected 00:11:22:33:44:02 Ann's phone",
                         "frames 2", "call BluetoothUI.HostStartGame", "frames 2"},
         "OnlineGamePanel"},
        {"open chat", {"call MainMenuUI.BluetoothGame", "call BluetoothUI.StartHost", "call Bluetooth.OnDeviceConnected 00:11:22:33:44:02 Ann's phone",
                       "frames 2", "call BluetoothUI.HostStartGame", "frames 2", "call Chat.SwitchVisibility"},
         "Chat/Panel"},
        {"bluetooth visible", {"call MainMenuUI.BluetoothGame", "call BluetoothUI.ShowDiscoverablePanel"}, "DiscoverablePanel"},
        {"wifi", {"call MainMenuUI.WifiGame"}, "WifiP2pUI"},
        // The plugin let go of, so that the group is never reported formed.
        {"wifi host creating", {"call MainMenuUI.WifiGame", "call WifiP2p.ClearAll", "call WifiP2pUI.StartHost"}, "WifiP2pUI/HostPanel"},
        {"wifi host", {"call MainMenuUI.WifiGame", "call WifiP2pUI.StartHost", "call WifiP2pUI.HostSetWaitingForPlayers",
                       "call WifiP2p.OnPeerConnected 02:5e:9a:41:c7:02", "call WifiP2p.OnPeerConnected 02:5e:9a:41:c7:03", "frames 2",
                       "call WifiP2pUI.RenameParticipant 02:5e:9a:41:c7:02 Ann's phone"},
         "WifiP2pUI/HostPanel"},
        {"wifi scan", {"call MainMenuUI.WifiGame", "call WifiP2pUI.ShowDiscoveryPanel", "frames 2", "call WifiP2pUI.SetDiscoveryTitle Searching...",
                       "call WifiP2p.OnDeviceFound 02:5e:9a:41:c7:02 Ann's phone",
                       "call WifiP2p.OnDeviceFound 02:5e:9a:41:c7:03 Bob's tablet in the kitchen, by the window"},
         "WifiP2pUI/ScanPanel"},
        {"wifi joined", {"call MainMenuUI.WifiGame", "call WifiP2pUI.ShowDiscoveryPanel", "frames 2",
                         "call WifiP2p.OnConnectedToHost 02:5e:9a:41:c7:01 02:5e:9a:41:c7:04"},
         "WifiP2pUI/ClientPanel"},
        {"wifi info", {"call MainMenuUI.WifiGame", "call WifiP2pUI.ShowInfoPanel Wi-Fi is enabling..."}, "WifiP2pUI/InfoPanel"},
        {"wifi problem", {"call MainMenuUI.WifiGame", "call WifiP2pUI.ShowProblemPanel"}, "WifiP2pUI/ProblemPanel"},
        {"online", {"call MainMenuUI.OnlineGame"}, "OnlineGameUI/MenuPanel/SignInButton"},
        {"online signed in", {"call MainMenuUI.OnlineGame", "call OnlineGameUI.HandlePlayServicesConnectionChange on"}, "OnlineGameUI/MenuPanel/MiddlePanel"},
        {"online status", {"call MainMenuUI.OnlineGame", "call OnlineGameUI.HideMenu", "call OnlineGameUI.ShowInfoText Leaving previous game..."},
         "OnlineGameUI/InfoPanel"},
        {"online connecting", {"call MainMenuUI.OnlineGame", "call OnlineGameUI.HideMenu", "call OnlineGameUI.ShowConnectingAnimation", "wait 0.5"},
         "OnlineGameUI/ConnectingPanel"},
        {"online client", {"call MainMenuUI.OnlineGame", "call OnlineGameUI.HideMenu", "call OnlineGameUI.ShowClientInfoPanel"}, "ClientInfoPanel"},
        {"invitation", {"game size=5 ai=on aistarts=off", "call OnlineGameInvitationUI.Show Bob's tablet in the kitchen"}, "OnlineGameInvitationUI"},
    };
    return screens;
}

// Wi-Fi Direct on, with no other device around.
struct WifiFolder {
    // The process id separates test programs running at once. One folder serves all devices of a
    // test, one after another.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quenlit-shots-wifi-" + std::to_string(::getpid()));
    WifiFolder() { std::filesystem::create_directories(dir); }
    // The plugin was given this folder, so it is uninstalled before the folder is deleted. The
    // tests declare the WifiFolder outside their loops, so it also outlives the devices using it.
    ~WifiFolder() {
        platform::LocalWifiP2p::Uninstall();
        std::filesystem::remove_all(dir);
    }
};

// One device of a shape with the whole game, two paired Bluetooth peers nearby for the
// lists, and Wi-Fi Direct on.
struct ShotDevice {
    // The order counts: the screen size is set and both radios are installed before the scene is
    // built, so the scene finds them from its first moment. Ann and Bob are bare worlds without a
    // scene; they exist only as owners of the two nearby devices.
    ShotDevice(const DeviceShape& d, const std::filesystem::path& wifiDir) : world("shots"), ann("ann"), bob("bob"), radio(1), harness(world) {
        world.screen() = {d.w, d.h, d.dpi, -2};
        radio.AddDevice(world, "00:11:22:33:44:01", "This phone");
        radio.AddDevice(ann, "00:11:22:33:44:02", "Ann's phone");
        radio.AddDevice(bob, "00:11:22:33:44:03", "Bob's tablet in the kitchen, by the window");
        // The addresses tie these calls to the devices added above. Both pairings include this
        // phone; Ann and Bob are not paired with each other.
        radio.Pair("00:11:22:33:44:01", "00:11:22:33:44:02");
        radio.Pair("00:11:22:33:44:01", "00:11:22:33:44:03");
        radio.Install();
        platform::LocalWifiP2p::Install(world, {"This phone", wifiDir.string(), true, false, ""});
        BuildGameScene(world, SceneOptions{.sounds = false});
    }
    // A failing line is reported with its text and the harness's error, and the result is also
    // returned so that the caller can stop. The done flag is required by Execute but plays no part
    // here.
    bool Run(const char* line) {
        bool done = false;
        bool ok = harness.Execute(line, done) == Harness::EXIT_OK;
        EXPECT_TRUE(ok) << line << ": " << harness.lastError();
        return ok;
    }
    // Runs the screen's lines; the object that must be showing, or null.
    engine::GameObject* Open(const Screen& s) {
        // Stops at the first failing line: the later ones assume the screen it should have opened
        // and would only add misleading errors.
        for (const char* line : s.script)
            if (!Run(line)) return nullptr;
        // Steps the scene after the last call, so that the object is looked up and measured after
        // the change has had frames to take effect.
        if (!Run("frames 2")) return nullptr;
        std::string err;
        engine::GameObject* panel = harness.Resolve(s.panel, err);
        // Not fatal, since gtest's fatal assertions can't be used in a function that returns a
        // value; callers assert on the null instead.
        EXPECT_NE(panel, nullptr) << err;
        return panel;
    }
    bool BannerShowing() {
        // BannerVisible() is static and takes no world, so this device's world has to be made
        // current around the call.
        engine::World::Scope scope(world);
        return Ads::BannerVisible();
    }
    // Members are destroyed in reverse order, so the harness and the radio go before the worlds
    // they were given. Moving the worlds below them would leave both holding references to
    // destroyed objects.
    engine::World world;
    engine::World ann, bob;
    platform::SimulatedRadio radio;
    Harness harness;
};

// Every screen on a phone and a tablet, upright and turned: it renders something (not a
// blank fill), it is the screen showing, and each of its controls lies on the screen
// and is big enough for a finger. The PNGs go to QUENLIT_SHOT_DIR when it is set, to be
// looked at.
TEST(ScreenShots, EveryScreenFitsPhonesAndTabletsInBothOrientations) {
    const std::vector<Screen>& screens = Screens();
    // Null when the variable is unset; the checks then run the same but no files are written.
    const char* dir = std::getenv("QUENLIT_SHOT_DIR");
    WifiFolder wifi;
    engine::OffscreenRenderer renderer;
    for (const DeviceShape& d : DeviceShapes()) {
        for (const Screen& s : screens) {
            SCOPED_TRACE(std::string(s.name) + " on " + d.name);
            // A new device per screen, so open dialogs, running games and connections from the
            // previous row can't influence this one.
            ShotDevice device(d, wifi.dir);
            engine::GameObject* panel = device.Open(s);
            ASSERT_NE(panel, nullptr);

            engine::World::Scope scope(device.world);
            // Rendering comes first because both the saved picture and the fit check below take
            // their pixels from the renderer. The result is asserted, since a failed render would
            // leave them nothing valid to look at.
            ASSERT_TRUE(renderer.Render(device.world));
            if (dir) renderer.SavePng(std::string(dir) + "/" + s.name + "-" + d.name + ".png");
            ExpectFitsScreen(renderer, *panel, d.w, d.h);

            // A toast passing over it leaves every control in sight.
            ASSERT_TRUE(device.Run("call Toast.Show 1 Request accepted"));
            ExpectClearOfControls(device.world, "ToastPanel/Toast/Text");
        }
    }
}

// With a house banner from a real server showing at the bottom, every screen keeps its
// controls, texts and board above it, and a toast stays clear of the controls.
TEST(ScreenShots, WithTheBannerShowingNothingLiesUnderIt) {
    // Builds without the server skip the test and do not fail it.
    if (!ServiceServer::Available()) GTEST_SKIP() << "no quenlit-server in this build";
    const std::filesystem::path dataDir = std::filesystem::temp_directory_path() / ("quenlit-shots-ads-" + std::to_string(::getpid()));
    ServiceServer server(dataDir);
    ASSERT_TRUE(server.Start());
    // A local object does the reset because a failed ASSERT returns from the middle of the test;
    // the server's address would otherwise stay in Config for later tests.
    struct Settings {
        ~Settings() { Config::ResetToDefaults(); }
    } settings;
    // Set before any device is built, so that the games ask this server for their banner.
    Config::Set(Config::ENDPOINT, server.httpUrl());
    const char* dir = std::getenv("QUENLIT_SHOT_DIR");
    WifiFolder wifi;
    engine::OffscreenRenderer renderer;
    for (const DeviceShape& d : DeviceShapes()) {
        for (const Screen& s : Screens()) {
            SCOPED_TRACE(std::string(s.name) + " on " + d.name);
            ShotDevice device(d, wifi.dir);
            // Real time, not game time: the banner comes from another program, so the limit of 10
            // seconds per device must not depend on how fast frames are stepped.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Frames are stepped while waiting so the game can take in the answer, and the short
            // sleep leaves the server time to produce it. The loop also ends at the deadline, so
            // the assertion after it tells success from a timeout.
            while (!device.BannerShowing() && std::chrono::steady_clock::now() < deadline) {
                ASSERT_TRUE(device.Run("frames 1"));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(device.BannerShowing());
            // Opened only once the banner is up, so each screen is laid out with the space already
            // reduced.
            ASSERT_NE(device.Open(s), nullptr);
            engine::World::Scope scope(device.world);
            // Rendered only for the picture: the checks in this test read the world, not the
            // renderer.
            if (dir) {
                ASSERT_TRUE(renderer.Render(device.world));
                renderer.SavePng(std::string(dir) + "/banner-" + s.name + "-" + d.name + ".png");
            }
            ExpectNothingUnder(device.world, "AdsOverlay/AdBanner");
            ASSERT_TRUE(device.Run("call Toast.Show 1 Request accepted"));
            // The cramped shapes less a banner leave some screens no free place for a toast:
            // there it covers as little as it can, and only its staying above the banner counts.
            const std::string shape = d.name;
            // A std::string is used so that the comparisons are by content. For the three shapes
            // named here the toast may cover a control, but the banner check below still applies
            // to them.
            if (shape != "small" && shape != "four-three" && shape != "low-turned") ExpectClearOfControls(device.world, "ToastPanel/Toast/Text");
            // Repeated because the toast was not there the first time and must stay above the
            // banner too.
            ExpectNothingUnder(device.world, "AdsOverlay/AdBanner");
        }
    }
    std::filesystem::remove_all(dataDir);
}

// The check above is only worth its passes if it fails: the menu's mode buttons let down
// onto its icon row.
TEST(ScreenShots, TheLayoutCheckFindsControlsLyingOverEachOther) {
    // A plain world is enough, without radios or neighbours, because only the main menu is
    // examined.
    engine::World world("overlap");
    world.screen() = {1080, 1920, 420, -2};
    Harness harness(world);
    BuildGameScene(world, SceneOptions{.sounds = false});
    bool done = false;
    ASSERT_EQ(harness.Execute("frames 2", done), Harness::EXIT_OK);
    engine::World::Scope scope(world);
    // The untouched layout is checked first, outside the reporter below, so an overlap already
    // present fails the test directly and can't be mistaken for the one made on purpose.
    EXPECT_NO_FATAL_FAILURE(ExpectNoOverlaps(world));
    std::string err;
    engine::GameObject* buttons = harness.Resolve("MainMenuUI/MenuPanel/Buttons", err);
    ASSERT_NE(buttons, nullptr) << err;
    // Anchoring the block at the bottom centre with this height brings its lower buttons down into
    // the icon row.
    buttons->rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 0}, {760, 820});
    testing::TestPartResultArray failures;
    {
        // Failures raised while the reporter lives go into the array and do not fail this test.
        // The inner block ends it before EXPECT_THAT, whose own failure would otherwise be
        // swallowed as well. Only this thread is intercepted, which suffices because the check is
        // called directly here.
        testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        ExpectNoOverlaps(world);
    }
    std::string found;
    // Moving the block can cause several overlaps, so the messages are joined and searched for one
    // known pair, whatever its position or the total number.
    for (int i = 0; i < failures.size(); ++i) found += failures.GetTestPartResult(i).message();
    // The text starts at the end of the first button's path and gives the second in full, so it
    // also fixes the order in which the check names the pair.
    EXPECT_THAT(found, testing::HasSubstr("SettingsButton and Scene/Canvas/MainMenuUI/BottomPanel/IconRow/RateButtonCell/RateButton overlap"));
}

}  // namespace
}  // namespace quenlit::test
