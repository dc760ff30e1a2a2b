/*
 * Checks the ways out of each screen, what leaving does to a running game, the preferences and the
 * app, and how the canvas scale follows the display. A table of cases drives the back key: each
 * row brings a fresh device to a state, presses once and compares the active panel, the open
 * overlays and the game state. The later tests follow single rules over several presses on one
 * device. They read singletons such as GameController::Instance() after the device has run its
 * lines, so the device has to be alive and started first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "core/GameController.h"
#include "support/ShellDevice.h"
#include "ui/UIController.h"

namespace quenlit::test {
namespace {

namespace fs = std::filesystem;
using State = GameController::GameState;

// A 2x2 board drawn side by side by two people: the game ends on the last side.
const std::initializer_list<std::string> kFinishedGame = {"game size=2 ai=off aistarts=off", "side 0", "side 1", "side 2", "side 3",
                                                          "side 4",  "side 5",  "side 6",  "side 7",  "side 8", "side 9", "side 10", "side 11"};

// A row describes one press from one state. Leaving backButton out means that only the key is
// tried, as for the dialogs opened by the setup itself.
struct BackCase {
    const char* state;                          // where the back key is pressed
    std::vector<std::string> setup;             // harness lines that get there
    const char* screenAfter;                    // the active full screen afterwards
    std::vector<const char*> dialogsOpenAfter;  // overlays open afterwards
    State gameStateAfter;
    const char* backButton = nullptr;  // the screen's own back control, where it has one
};

class NavigationTest : public ::testing::TestWithParam<BackCase> {
protected:
    // Returns void because a fatal gtest assertion may only stand in a void function; it then
    // leaves this helper, not the test.
    void ExpectAfterBack(ShellDevice& d, const BackCase& c);
};

// The key, and then, where the screen has one, its own back control: a person with no
// back key (a mouse on the desktop) finds the same way out on screen.
TEST_P(NavigationTest, TheBackKeyAndTheScreensBackButtonFollowTheFirstRuleThatMatches) {
    const BackCase& c = GetParam();
    std::vector<std::string> presses = {"key back"};
    if (c.backButton) presses.push_back(std::string("tap ") + c.backButton);
    for (const std::string& press : presses) {
        SCOPED_TRACE(press);
        // A new device for each press, so the on-screen button starts from the same state as the
        // key did and not from where the key led.
        ShellDevice d;
        d.Run({"frames 1"});
        // One line per Run, in order, after the first frame has been stepped.
        for (const std::string& line : c.setup) d.Run({line});
        d.Run({press});
        ExpectAfterBack(d, c);
    }
}

void NavigationTest::ExpectAfterBack(ShellDevice& d, const BackCase& c) {
    UIController* ui = UIController::Instance();
    // The lines below dereference the panel, so a null one has to stop here.
    ASSERT_NE(ui->activePanel(), nullptr);
    EXPECT_EQ(ui->activePanel()->name(), c.screenAfter);
    EXPECT_TRUE(ui->activePanel()->activeSelf());
    // The whole list is checked, not just the expected dialogs, so an overlay that wrongly stays
    // open or pops up fails the row too.
    for (const char* dialog : {"QuitGameUI", "QuitToMainMenuUI", "ColorPicker", "FeedbackUI"}) {
        // The row holds char pointers, so the names are compared as strings; comparing the
        // pointers would compare addresses.
        bool expected = std::find_if(c.dialogsOpenAfter.begin(), c.dialogsOpenAfter.end(),
                                     [&](const char* shown) { return std::string(shown) == dialog; }) != c.dialogsOpenAfter.end();
        EXPECT_EQ(d.IsOpen(dialog), expected) << dialog;
    }
    EXPECT_EQ(GameController::Instance()->gameState, c.gameStateAfter);
}

// Where a setup ends in "key back", the press under test is the second one. For "quit-the-app
// dialog" the first press opens QuitGameUI and the second closes it, so the row expects MainMenuUI
// with no overlay. The ended game needs all 12 sides of a 2x2 board, 0 to 11; with one missing it
// would still be running and the press would ask first.
INSTANTIATE_TEST_SUITE_P(
    States, NavigationTest,
    ::testing::Values(BackCase{"main menu", {}, "MainMenuUI", {"QuitGameUI"}, State::Menu},
                      BackCase{"quit-the-app dialog", {"key back"}, "MainMenuUI", {}, State::Menu},
                      BackCase{"one-device setup", {"call MainMenuUI.Singleplayer"}, "MainMenuUI", {}, State::Menu, "SingleplayerPanel/Header/BackButton"},
                      BackCase{"running game", {"game size=3 ai=on aistarts=off"}, "GameUI", {"QuitToMainMenuUI"}, State::Running, "GameUI/Panel/BackButton"},
                      BackCase{"quit-to-menu dialog", {"game size=3 ai=on aistarts=off", "key back"}, "GameUI", {}, State::Running},
                      BackCase{"ended game", kFinishedGame, "MainMenuUI", {}, State::Menu, "GameUI/Panel/BackButton"},
                      BackCase{"settings", {"call MainMenuUI.Settings"}, "MainMenuUI", {}, State::Menu, "SettingsUI/Header/BackButton"},
                      BackCase{"information", {"call InfoUI.Show"}, "MainMenuUI", {}, State::Menu, "InfoUI/Header/BackButton"},
                      // Overlays close first and leave the screen under them as it was.
                      BackCase{"colour wheel over the setup", {"call MainMenuUI.Singleplayer", "call GameSetupUI.ChangePlayerColor 1"}, "GameSetupUI", {},
                               State::Menu},
                      BackCase{"feedback form over the settings", {"call MainMenuUI.Settings", "call FeedbackUI.Show"}, "SettingsUI", {}, State::Menu}),
    [](const ::testing::TestParamInfo<BackCase>& test) {
        // gtest accepts only letters, digits and underscores in a parameter name, and the names
        // must be unique. "quit-the-app dialog" becomes "quittheappdialog", so two states may not
        // differ in spaces or punctuation alone.
        std::string name;
        for (const char* p = test.param.state; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

TEST(NavigationRules, ANetworkedSetupAsksBeforeLeaving) {
    ShellDevice d;
    d.Run({"frames 1"});
    engine::World::Scope scope(*d.world);
    // The type is set by hand, so the rule can be tried without connecting a second device.
    GameController::Instance()->gameType = GameController::GameType::Multiplayer;
    for (const char* back : {"key back", "tap OnlineGamePanel/Header/BackButton"}) {
        SCOPED_TRACE(back);
        d.Run({"call GameSetupUI.Show", back});
        EXPECT_TRUE(d.IsOpen("GameSetupUI"));
        EXPECT_TRUE(d.IsOpen("QuitToMainMenuUI"));
        // Closes the question again and leaves the setup open, so the second round starts without
        // a leftover dialog that would satisfy its check.
        d.Run({"key back"});
        EXPECT_FALSE(d.IsOpen("QuitToMainMenuUI"));
    }
}

TEST(NavigationRules, TheLeaveDialogHoldsTheBoardUntilItCloses) {
    ShellDevice d;
    d.Run({"game size=3 ai=off aistarts=off", "key back"});
    GameController* gc = GameController::Instance();
    EXPECT_TRUE(gc->ignoreInput);
    // The same side is tried under the dialog and again after it closes.
    d.Run({"side 0"});
    EXPECT_TRUE(d.Events("side").empty()) << "a touch reached the board under the dialog";
    d.Run({"key back", "side 0"});
    EXPECT_FALSE(gc->ignoreInput);
    // Exactly one event: the touch made under the dialog was dropped, not kept and played once the
    // board was free.
    EXPECT_EQ(d.Events("side").size(), 1u);
}

TEST(NavigationRules, LeavingARunningGameLogsTheQuitButAnEndedOneDoesNot) {
    ShellDevice running;
    running.Run({"game size=3 ai=on aistarts=off", "key back", "call QuitToMainMenuUI.QuitToMainMenu"});
    auto quits = running.Events("analytics");
    // Starting a game and other actions may log analytics too, so only the quit events are kept
    // before counting.
    std::erase_if(quits, [](const engine::LogEvent& e) { return ShellDevice::Text(e, "param") != "QuitToMainMenu"; });
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(ShellDevice::Text(quits[0], "name"), "Singleplayer");
    EXPECT_EQ(GameController::Instance()->mSidesPanel->childCount(), 0u) << "the board stays after leaving";
    EXPECT_TRUE(running.IsOpen("MainMenuUI"));

    // The checks on the first game are finished before this second device exists.
    ShellDevice ended;
    ended.Run(kFinishedGame);
    ended.Run({"key back"});
    for (const engine::LogEvent& e : ended.Events("analytics")) EXPECT_NE(ShellDevice::Text(e, "param"), "QuitToMainMenu");
}

TEST(NavigationRules, LeavingTheSettingsWritesThePreferencesToDisk) {
    // The process id keeps test programs running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("quenlit-nav-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "prefs.txt";
    {
        ShellDevice d({1080, 1920, 420, -2}, file.string());
        d.Run({"call MainMenuUI.Settings", "set SoundToggle off"});
        // Switching the toggle alone must not write yet; otherwise the file's existence below
        // would say nothing about leaving the screen.
        EXPECT_FALSE(fs::exists(file));
        d.Run({"key back"});
        // Checked while the device is still alive, so a write made during its destruction can't
        // pass for this one.
        EXPECT_TRUE(fs::exists(file));
    }
    // A second store reads the value back from the file, so it can't come from the first one's
    // memory.
    engine::PreferenceStore reread;
    reread.Open(file.string());
    EXPECT_EQ(reread.GetInt("pref_sound"), 0);
    fs::remove_all(dir);
}

TEST(NavigationRules, QuittingTheAppLogsTheEventThenEndsTheApp) {
    ShellDevice d;
    // The first line opens the quit dialog, which holds the button tapped by the second.
    d.Run({"key back", "tap QuitButton"});
    // Quitting only raises a flag on the world, so the log can still be read afterwards.
    EXPECT_TRUE(d.world->quitRequested());
    auto events = d.Events("analytics");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(ShellDevice::Text(events.back(), "name"), "QuitGame");
    EXPECT_EQ(ShellDevice::Text(events.back(), "param"), "Clicked");
}

// The reference is given upright, x being the short edge, even for a display that is wider than
// high.
struct DeviceCase {
    engine::Screen screen;
    engine::Vec2 reference;
};

TEST(CanvasSetUp, TheReferenceResolutionFollowsTheDisplaySize) {
    for (DeviceCase c : {DeviceCase{{1600, 2560, 320, -2}, {1556, 2048}},   // 10-inch tablet
                         DeviceCase{{2560, 1600, 320, -2}, {1556, 2048}},   // the same, turned
                         DeviceCase{{1080, 1920, 420, -2}, {1080, 1920}},   // 6-inch phone keeps the scene's
                         DeviceCase{{480, 800, 240, -2}, {1012, 1792}},     // small phone
                         DeviceCase{{800, 1280, 160, -2}, {1080, 1920}},    // 9-inch tablet under 1000 px wide keeps the scene's
                         DeviceCase{{900, 1600, 400, -2}, {1080, 1920}}}) { // small screen, over 1000 px high
        // Built for this screen (a window), or for another one and told this screen before
        // the first frame (a replayed journal's first line).
        for (bool told : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.screen.width << "x" << c.screen.height << "@" << c.screen.dpi << (told ? " told" : ""));
            // The told device starts as a 1080x1920 phone, so a reference worked out at
            // construction and not renewed would fail for the other sizes.
            ShellDevice d(told ? engine::Screen{1080, 1920, 420, -2} : c.screen);
            if (told)
                d.Run({"screen " + std::to_string(c.screen.width) + " " + std::to_string(c.screen.height) + " " + std::to_string(c.screen.dpi)});
            // The reference and scale are read only after a frame has run with the final screen
            // size.
            d.Run({"frames 1"});
            UIController* ui = UIController::Instance();
            EXPECT_EQ(ui->canvasReferenceResolution(), c.reference);
            float w = static_cast<float>(c.screen.width), h = static_cast<float>(c.screen.height);
            // The scale is the mean of the two edge ratios, with the reference swapped for a wide
            // display. 480x800 against 1012x1792 gives (0.474 + 0.446) / 2, about 0.460; 2560x1600
            // against 1556x2048 gives (2560/2048 + 1600/1556) / 2, about 1.139.
            float expected = w < h ? (w / c.reference.x + h / c.reference.y) / 2 : (w / c.reference.y + h / c.reference.x) / 2;
            EXPECT_FLOAT_EQ(ui->canvasScaler(), expected);
        }
    }
}

}  // namespace
}  // namespace quenlit::test
