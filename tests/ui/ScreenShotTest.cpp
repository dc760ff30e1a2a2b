#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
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
#include "support/ScreenFit.h"

namespace quenlit::test {
namespace {

struct Screen {
    const char* name;
    std::vector<const char*> script;  // harness lines that open it
    const char* panel;                // the object that must be showing
};

// Every screen on a phone and a tablet, upright and turned: it renders something (not a
// blank fill), it is the screen showing, and each of its controls lies on the screen
// and is big enough for a finger. The PNGs go to QUENLIT_SHOT_DIR when it is set, to be
// looked at.
TEST(ScreenShots, EveryScreenFitsPhonesAndTabletsInBothOrientations) {
    const std::vector<Screen> screens = {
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
    const char* dir = std::getenv("QUENLIT_SHOT_DIR");
    // Wi-Fi Direct on, with no other device around.
    const std::filesystem::path wifiDir = std::filesystem::temp_directory_path() / ("quenlit-shots-wifi-" + std::to_string(::getpid()));
    std::filesystem::create_directories(wifiDir);
    struct WifiCleanUp {
        std::filesystem::path dir;
        ~WifiCleanUp() {
            platform::LocalWifiP2p::Uninstall();
            std::filesystem::remove_all(dir);
        }
    } wifiCleanUp{wifiDir};
    engine::OffscreenRenderer renderer;
    for (const DeviceShape& d : DeviceShapes()) {
        for (const Screen& s : screens) {
            SCOPED_TRACE(std::string(s.name) + " on " + d.name);
            engine::World world("shots");
            world.screen() = {d.w, d.h, d.dpi, -2};
            // Two paired peers nearby, for the Bluetooth screen's lists.
            engine::World ann("ann"), bob("bob");
            platform::SimulatedRadio radio(1);
            radio.AddDevice(world, "00:11:22:33:44:01", "This phone");
            radio.AddDevice(ann, "00:11:22:33:44:02", "Ann's phone");
            radio.AddDevice(bob, "00:11:22:33:44:03", "Bob's tablet in the kitchen, by the window");
            radio.Pair("00:11:22:33:44:01", "00:11:22:33:44:02");
            radio.Pair("00:11:22:33:44:01", "00:11:22:33:44:03");
            radio.Install();
            platform::LocalWifiP2p::Install(world, {"This phone", wifiDir.string(), true, false, ""});
            Harness harness(world);
            BuildGameScene(world, SceneOptions{.sounds = false});
            bool done = false;
            for (const char* line : s.script) ASSERT_EQ(harness.Execute(line, done), Harness::EXIT_OK) << line << ": " << harness.lastError();
            ASSERT_EQ(harness.Execute("frames 2", done), Harness::EXIT_OK);
            std::string err;
            engine::GameObject* panel = harness.Resolve(s.panel, err);
            ASSERT_NE(panel, nullptr) << err;

            engine::World::Scope scope(world);
            ASSERT_TRUE(renderer.Render(world));
            if (dir) renderer.SavePng(std::string(dir) + "/" + s.name + "-" + d.name + ".png");
            ExpectFitsScreen(renderer, *panel, d.w, d.h);

            // A toast passing over it leaves every control in sight.
            ASSERT_EQ(harness.Execute("call Toast.Show 1 Request accepted", done), Harness::EXIT_OK);
            ExpectClearOfControls(world, "ToastPanel/Toast/Text");
        }
    }
}

// The check above is only worth its passes if it fails: the menu's mode buttons let down
// onto its icon row.
TEST(ScreenShots, TheLayoutCheckFindsControlsLyingOverEachOther) {
    engine::World world("overlap");
    world.screen() = {1080, 1920, 420, -2};
    Harness harness(world);
    BuildGameScene(world, SceneOptions{.sounds = false});
    bool done = false;
    ASSERT_EQ(harness.Execute("frames 2", done), Harness::EXIT_OK);
    engine::World::Scope scope(world);
    EXPECT_NO_FATAL_FAILURE(ExpectNoOverlaps(world));
    std::string err;
    engine::GameObject* buttons = harness.Resolve("MainMenuUI/MenuPanel/Buttons", err);
    ASSERT_NE(buttons, nullptr) << err;
    buttons->rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 0}, {760, 820});
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        ExpectNoOverlaps(world);
    }
    std::string found;
    for (int i = 0; i < failures.size(); ++i) found += failures.GetTestPartResult(i).message();
    EXPECT_THAT(found, testing::HasSubstr("SettingsButton and Scene/Canvas/MainMenuUI/BottomPanel/IconRow/RateButtonCell/RateButton overlap"));
}

}  // namespace
}  // namespace quenlit::test
