/*
 * Works the game setup screen with scripted taps on a simulated device and checks what it shows,
 * what it stores and which game it starts. Each test has its own folder for the preferences file.
 * A restart is one device ending and another opening the same file, with Quit called before the
 * first one goes, since that writes the store. The computer switch and its level are stored when
 * Play is tapped, while a colour is stored as its picker closes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "core/GameController.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "engine/Widgets.h"
#include "support/ShellDevice.h"
#include "ui/ColorPicker.h"
#include "ui/GameSetupUI.h"
#include "ui/UIController.h"

namespace quenlit::test {
namespace {

namespace fs = std::filesystem;
using engine::Color;

class GameSetupTest : public ::testing::Test {
protected:
    GameSetupTest() {
        // The process id and the test's name keep tests that run side by side out of each other's
        // preferences.
        dir = fs::temp_directory_path() / ("quenlit-setup-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    ~GameSetupTest() override { fs::remove_all(dir); }

    // A start of the app on this preferences file, at the setup screen.
    std::unique_ptr<ShellDevice> Launch() {
        auto d = std::make_unique<ShellDevice>(engine::Screen{1080, 1920, 420, -2}, (dir / "prefs.txt").string());
        // One frame lets the main menu come up before the tap that leads to the setup screen.
        d->Run({"frames 1", "tap SingleplayerButton"});
        return d;
    }
    static std::string TextOf(ShellDevice& d, const std::string& path) { return d.At("GameSetupUI/" + path)->GetComponent<engine::Text>()->text; }
    static Color ColorOf(ShellDevice& d, int player) {
        return d.At("GameSetupUI/SingleplayerPanel/Player" + std::to_string(player) + "Color")->GetChild(0)->GetComponent<engine::Image>()->color;
    }
    static bool IsOn(ShellDevice& d, const std::string& path) { return d.At("GameSetupUI/" + path)->GetComponent<engine::Toggle>()->isOn(); }
    // Touches the colour wheel `k` of the way from its centre to the rim, to the left.
    static void PickLeftOfCentre(ShellDevice& d, float k) {
        engine::Rect r = d.At("ColorPicker/Card/HSVImage")->GetComponent<engine::Image>()->ScreenRect();
        // Two units are taken off the radius, so k = 1 still lands inside the rim. On a wheel 204
        // wide, k = 0.7 gives 0.7 * (102 - 2) = 70 to the left of the centre.
        engine::Vec2 p{r.x + r.w / 2 - k * (r.w / 2 - 2), r.y + r.h / 2};
        d.world->input().MouseMove(p);
        d.world->input().MouseButton(0, true);
        // Press and release each get a frame of their own, so the picker sees the button go down
        // before it comes up.
        d.Run({"frames 1"});
        d.world->input().MouseButton(0, false);
        d.Run({"frames 1"});
    }

    fs::path dir;
};

// The channels get a small tolerance, as a colour may pass through conversions on its way. Alpha
// must be exactly 1: a player's colour is opaque.
void ExpectColor(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-6f);
    EXPECT_NEAR(got.g, want.g, 1e-6f);
    EXPECT_NEAR(got.b, want.b, 1e-6f);
    EXPECT_EQ(got.a, 1.0f);
}

TEST_F(GameSetupTest, EveryChoiceButWhoStartsSurvivesARestart) {
    // Declared outside the block, because the first device has to be gone before the second opens
    // the same file, and the colour is still needed then.
    Color picked;
    {
        auto d = Launch();
        // First launch.
        EXPECT_EQ(TextOf(*d, "Panel/BoardSizeText"), "Board size: 5x5");
        EXPECT_TRUE(IsOn(*d, "SingleplayerPanel/AIToggle"));
        EXPECT_EQ(TextOf(*d, "SingleplayerPanel/Player1Name"), "You");
        EXPECT_EQ(TextOf(*d, "SingleplayerPanel/Player2Name"), "AI");
        ExpectColor(ColorOf(*d, 1), {0, 202 / 255.0f, 1});
        ExpectColor(ColorOf(*d, 2), {1, 62 / 255.0f, 62 / 255.0f});

        // Changes every choice away from its default, so a value that was not stored shows up
        // after the restart. SecondToggle is the one expected to fall back.
        d->Run({"set BoardSizeSlider 9", "set AIToggle off", "set SecondToggle on", "tap Player2Color", "frames 1"});
        PickLeftOfCentre(*d, 0.7f);
        d->Run({"tap ConfirmButton"});
        picked = ColorOf(*d, 2);
        // Guards the comparison after the restart: had the pick changed nothing, the default
        // colour would pass for a stored one.
        EXPECT_GT(std::fabs(picked.g - 62 / 255.0f), 0.2f) << "the pick did not change the colour";
        d->Run({"tap PlayButton"});
        d->world->Quit();  // the app's own quit writes the store
    }
    auto d = Launch();
    EXPECT_EQ(TextOf(*d, "Panel/BoardSizeText"), "Board size: 9x9");
    EXPECT_EQ(d->At("GameSetupUI/Panel/BoardSizeSlider")->GetComponent<engine::Slider>()->value(), 9);
    EXPECT_FALSE(IsOn(*d, "SingleplayerPanel/AIToggle"));
    // The names are not choices of their own; they follow from the computer switch, restored as
    // off.
    EXPECT_EQ(TextOf(*d, "SingleplayerPanel/Player1Name"), "Player 1");
    EXPECT_EQ(TextOf(*d, "SingleplayerPanel/Player2Name"), "Player 2");
    ExpectColor(ColorOf(*d, 2), picked);
    // The colour has to reach the controller that the game plays with, not just the swatch on the
    // screen.
    ExpectColor(GameController::Instance()->playersColor[1], picked);
    EXPECT_TRUE(IsOn(*d, "SingleplayerPanel/StartAsToggleGroup/FirstToggle")) << "who starts is not kept";
}

TEST_F(GameSetupTest, TheComputerSwitchRenamesAtOnceButIsStoredOnlyByPlay) {
    auto d = Launch();
    d->Run({"set AIToggle off"});
    EXPECT_EQ(TextOf(*d, "SingleplayerPanel/Player1Name"), "Player 1");
    EXPECT_EQ(TextOf(*d, "SingleplayerPanel/Player2Name"), "Player 2");
    // The names have changed by now, yet the key must not exist: trying the switch out leaves no
    // trace until Play.
    EXPECT_FALSE(d->world->prefs().HasKey("ai_toggle_is_on"));
    d->Run({"set AIToggle on"});
    EXPECT_EQ(TextOf(*d, "SingleplayerPanel/Player1Name"), "You");
    EXPECT_EQ(TextOf(*d, "SingleplayerPanel/Player2Name"), "AI");
    d->Run({"set AIToggle off", "tap PlayButton"});
    EXPECT_EQ(d->world->prefs().GetInt("ai_toggle_is_on"), 0);
}

TEST_F(GameSetupTest, AGameStartedOutsideTheMenusStoresTheComputerSwitchAsPlayDoes) {
    // Off comes first because a first launch shows on. The second pass then proves something, as
    // it has to replace the 0 stored by the first.
    for (const char* ai : {"off", "on"}) {
        SCOPED_TRACE(ai);
        {
            ShellDevice d(engine::Screen{1080, 1920, 420, -2}, (dir / "prefs.txt").string());
            // Starts a game by command, without opening the setup screen.
            d.Run({"frames 1", std::string("game size=4 ai=") + ai});
            EXPECT_EQ(d.world->prefs().GetInt("ai_toggle_is_on"), std::string(ai) == "on" ? 1 : 0);
            d.world->Quit();  // the app's own quit writes the store
        }
        auto d = Launch();  // the next start of the app shows it
        EXPECT_EQ(IsOn(*d, "SingleplayerPanel/AIToggle"), std::string(ai) == "on");
    }
}

TEST_F(GameSetupTest, TheComputersLevelShowsOnlyWithTheComputerAndPlayStoresIt) {
    {
        auto d = Launch();
        EXPECT_TRUE(IsOn(*d, "SingleplayerPanel/LevelToggleGroup/ClassicToggle")) << "Classic unless another was chosen";
        d->Run({"set AIToggle off"});
        EXPECT_FALSE(d->At("GameSetupUI/SingleplayerPanel/LevelToggleGroup")->activeInHierarchy());
        // The computer is switched back on first, since the level buttons are hidden without it.
        d->Run({"set AIToggle on", "tap ExpertToggle"});
        // As with the switch, choosing a level stores nothing before Play.
        EXPECT_FALSE(d->world->prefs().HasKey("opponent_level"));
        d->Run({"tap PlayButton"});
        EXPECT_EQ(GameController::Instance()->opponentLevel, OpponentLevel::Expert);
        // Expert is stored as the number 2, so changing that number would change the meaning of
        // preferences already saved.
        EXPECT_EQ(d->world->prefs().GetInt("opponent_level"), 2);
        d->world->Quit();
    }
    auto d = Launch();
    EXPECT_TRUE(IsOn(*d, "SingleplayerPanel/LevelToggleGroup/ExpertToggle"));
    EXPECT_FALSE(IsOn(*d, "SingleplayerPanel/LevelToggleGroup/ClassicToggle"));
}

TEST_F(GameSetupTest, PlayStartsTheGameThatWasChosen) {
    struct Case {
        const char* ai;
        const char* second;
        bool aiStarts;
    };
    // In the last case the switch for going second still sets aistarts, although no computer
    // plays: the two choices are passed on independently.
    for (Case c : {Case{"on", "off", false}, Case{"on", "on", true}, Case{"off", "on", true}}) {
        SCOPED_TRACE(testing::Message() << "ai " << c.ai << ", second " << c.second);
        auto d = Launch();
        d->Run({"set BoardSizeSlider 7", std::string("set AIToggle ") + c.ai});
        // Set only when wanted, because a launch begins with the first player starting.
        if (std::string(c.second) == "on") d->Run({"set SecondToggle on"});
        d->Run({"tap PlayButton"});
        auto games = d->Events("game");
        ASSERT_EQ(games.size(), 1u);
        EXPECT_EQ(ShellDevice::Text(games[0], "size"), "7");
        EXPECT_EQ(ShellDevice::Text(games[0], "ai"), std::string(c.ai) == "on" ? "true" : "false");
        EXPECT_EQ(ShellDevice::Text(games[0], "aistarts"), c.aiStarts ? "true" : "false");
        EXPECT_EQ(UIController::Instance()->activePanel()->name(), "GameUI");
        EXPECT_EQ(GameController::Instance()->gameState, GameController::GameState::Running);
        // Two sides for each of the 49 boxes, plus 7 to close the last row and 7 to close the last
        // column: 112.
        EXPECT_EQ(GameController::Instance()->sideCount(), 2 * 7 * 7 + 7 + 7);
    }
}

TEST_F(GameSetupTest, ACancelledColourPickStillSavesAndNotesTheColour) {
    auto d = Launch();
    d->Run({"tap Player1Color", "tap CancelButton"});
    // The green of player 1's default blue. It is stored although no colour was picked, so closing
    // the picker by Cancel saves as well.
    EXPECT_EQ(d->world->prefs().GetFloat("singleplayer_player_1_color_g"), 202 / 255.0f);
    auto usage = d->Events("analytics");
    // Exactly one usage event for one visit to the picker.
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(ShellDevice::Text(usage[0], "name"), "Singleplayer");
    EXPECT_EQ(ShellDevice::Text(usage[0], "param"), "ColorChanged");
}

// The board must show who owns what: a colour too close to the other player's, or to
// the board itself, is refused with the reason and the old one stays.
TEST_F(GameSetupTest, AColourTheBoardCouldNotTellApartIsRefusedWithTheReason) {
    struct Case {
        const char* what;
        float dx, dy;       // where on the wheel, as a share of its radius from the middle
        const char* toast;  // "" when the colour is taken
    } cases[] = {
        {"the white middle, as light as the board", 0, 0, "Too close to the board's colour: pick another"},
        // Player 1's default blue lies on the rim at 192 degrees.
        {"player 1's blue", -0.965f, -0.21f, "Too close to your colour: pick another"},
        {"a green far from both", 0.0f, 0.9f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = Launch();
        // Makes this pass's world the current one for the direct calls below; it is released
        // before the device, which was declared earlier.
        engine::World::Scope scope(*d->world);
        engine::Color before = GameController::Instance()->playersColor[1];
        d->Run({"tap Player2Color", "frames 1"});
        engine::Rect wheel = engine::ScreenRectOf(*d->At("ColorPicker/Card/HSVImage"));
        // The sign of dy is turned, so positive values count upwards on the wheel. With a wheel
        // 200 wide centred on (100, 100), the green at 0 and 0.9 is picked at (100, 10).
        engine::Vec2 at = wheel.Center() + engine::Vec2{c.dx, -c.dy} * (wheel.w / 2);
        d->Run({"call ColorPicker.Pick " + std::to_string(at.x) + " " + std::to_string(at.y), "tap ConfirmButton"});
        auto toasts = d->Events("toast");
        engine::Color after = GameController::Instance()->playersColor[1];
        // A refusal needs its reason and the exact old colour. An accepted one needs silence and a
        // changed colour, so a pick that missed the wheel would not pass.
        if (*c.toast) {
            ASSERT_EQ(toasts.size(), 1u);
            EXPECT_EQ(ShellDevice::Text(toasts[0], "text"), c.toast);
            EXPECT_EQ(after, before);
        } else {
            EXPECT_TRUE(toasts.empty());
            EXPECT_NE(after, before);
        }
    }
}

TEST_F(GameSetupTest, ADamagedStoredSizeStillGivesABoardTheSliderCanShow) {
    // One value far above a usable size, then zero and a negative one.
    for (int stored : {99, 0, -4}) {
        SCOPED_TRACE(stored);
        auto d = Launch();
        // The bad value goes into the running store. Leaving the screen and entering it again
        // makes the setup read it.
        d->world->prefs().SetInt("singleplayer_board_size", stored);
        d->Run({"key back", "tap SingleplayerButton"});
        int shown = static_cast<int>(d->At("GameSetupUI/Panel/BoardSizeSlider")->GetComponent<engine::Slider>()->value());
        // The expected size is taken from the slider itself, so the test holds if its range
        // changes. What counts is that controller, slider and text agree.
        EXPECT_EQ(GameController::Instance()->boardSize(), shown);
        EXPECT_EQ(TextOf(*d, "Panel/BoardSizeText"), "Board size: " + std::to_string(shown) + "x" + std::to_string(shown));
    }
}

}  // namespace
}  // namespace quenlit::test
