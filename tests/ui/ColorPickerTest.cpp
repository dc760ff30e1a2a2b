/*
 * Drives the colour picker with simulated mouse and touch input and checks both the colour it
 * shows and the one it hands its caller. The tests set the pointer's state, step frames so that
 * the dialog sees it, then read currentColor(). Open collects the dialog's answers in `results`,
 * so a test can check that each showing answers once. Pointer positions are computed from the
 * widgets' screen rectangles, so they follow the screen's size.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Widgets.h"
#include "support/GameFixture.h"
#include "ui/ColorPicker.h"
#include "ui/UIController.h"

namespace quenlit::test {
namespace {

using engine::Color;
using engine::Vec2;

// Its largest channel is 0.8, while the wheel colours expected below have one at 1, so a pick
// cannot be mistaken for it.
constexpr Color kStart{0.2f, 0.4f, 0.8f, 1};

class ColorPickerTest : public GameFixture {
protected:
    ColorPicker* picker() const { return ColorPicker::Instance(); }
    // `name` is a path below the card and may be nested, as "HSVImage/Marker". Null when there is
    // no such object or it has no graphic.
    engine::Graphic* Widget(const char* name) {
        engine::GameObject* go = world.Find(std::string("Scene/Canvas/ColorPicker/Card/") + name);
        return go ? go->GetComponent<engine::Graphic>() : nullptr;
    }
    Vec2 Centre(const char* name) { return Widget(name)->ScreenRect().Center(); }
    // A point on the wheel: `k` of the rim's distance from the centre along (dx, dy),
    // y up as the wheel is drawn.
    Vec2 OnWheel(float dx, float dy, float k) {
        engine::Rect r = Widget("HSVImage")->ScreenRect();
        // The rim lies one canvasScaler() inside the picture's edge: a picture 400 wide with a
        // scaler of 2 has a radius of 198, so k = 0.8 to the right is 158.4 from the centre.
        float radius = r.w / 2 - UIController::Instance()->canvasScaler();
        return {r.x + r.w / 2 + dx * k * radius, r.y + r.h / 2 - dy * k * radius};
    }
    void Open(Color start = kStart) {
        picker()->Show(start, [this](Color c) { results.push_back(c); });
    }
    // A frame runs with the button down before it is released, so the press is seen as held. The
    // pointer stays at `p` afterwards.
    void Click(Vec2 p) {
        world.input().MouseMove(p);
        world.input().MouseButton(0, true);
        Frames(1);
        world.input().MouseButton(0, false);
        Frames(1);
    }
    // Open only adds to this; a test that counts answers in a loop clears it on each round.
    std::vector<Color> results;
};

// The tolerance is just over three steps of an 8-bit channel (3 / 255 is about 0.0118).
void ExpectColor(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 0.012f);
    EXPECT_NEAR(got.g, want.g, 0.012f);
    EXPECT_NEAR(got.b, want.b, 0.012f);
    EXPECT_NEAR(got.a, want.a, 0.012f);
}

// Hue runs anticlockwise from red at the right, a quarter turn per pick, at full brightness. The
// weakest channel is then 1 - k = 0.2, and one halfway between two hues is 1 - k / 2 = 0.6.
TEST_F(ColorPickerTest, PicksTheWheelsColourUnderThePointerOnEveryScreen) {
    const float k = 0.8f;  // saturation at that distance from the centre
    struct Pick {
        const char* what;
        float dx, dy;
        Color want;
    } picks[] = {
        {"right: red", 1, 0, {1, 1 - k, 1 - k, 1}},
        {"up: yellow-green", 0, 1, {1 - k / 2, 1, 1 - k, 1}},
        {"left: cyan", -1, 0, {1 - k, 1, 1, 1}},
        {"down: violet", 0, -1, {1 - k / 2, 1 - k, 1, 1}},
    };
    for (engine::Screen screen : {engine::Screen{1080, 1920, 420, -2}, engine::Screen{1920, 1080, 420, -2}, engine::Screen{480, 800, 240, -2}}) {
        SCOPED_TRACE(testing::Message() << screen.width << "x" << screen.height);
        world.screen() = screen;
        // Lets the new size take effect before any widget's rectangle is read.
        Frames(1);
        results.clear();
        Open();
        Frames(1);
        for (const Pick& p : picks) {
            SCOPED_TRACE(p.what);
            Vec2 at = OnWheel(p.dx, p.dy, k);
            Click(at);
            ExpectColor(picker()->currentColor(), p.want);
            // The marker moves to the colour picked.
            Vec2 marker = Widget("HSVImage/Marker")->ScreenRect().Center();
            EXPECT_NEAR(marker.x, at.x, 3);
            EXPECT_NEAR(marker.y, at.y, 3);
        }
        // Inside the picture's square but off the disc: see-through, so nothing is picked
        // (a player's lines would vanish).
        engine::Rect r = Widget("HSVImage")->ScreenRect();
        // 3% in from the corner is 0.47 of the width from the centre on both axes, about 0.66 in
        // all, beyond the disc's 0.5.
        Click({r.x + r.w * 0.03f, r.y + r.h * 0.03f});
        // The last colour picked, violet, has to remain.
        ExpectColor(picker()->currentColor(), picks[3].want);
        // Off the picture: nothing changes.
        Click(OnWheel(1, 0, k));
        // Left of the picture, with red picked just before: a picker that clamped the pointer to
        // the rim would turn cyan here.
        Click({r.x - r.w * 0.1f, r.y + r.h / 2});
        ExpectColor(picker()->currentColor(), picks[0].want);
        picker()->Confirm();
        ASSERT_EQ(results.size(), 1u);
        ExpectColor(results[0], picks[0].want);
    }
}

// A press that opened the dialog, or was held from before, must not count as a pick even when it
// lies over the wheel.
TEST_F(ColorPickerTest, AStrokeMustBeginWhileTheDialogIsOpen) {
    enum class Held { MousePressedAsItOpens, MouseAlreadyDown, FingerAlreadyDown };
    for (Held held : {Held::MousePressedAsItOpens, Held::MouseAlreadyDown, Held::FingerAlreadyDown}) {
        SCOPED_TRACE(static_cast<int>(held));
        Vec2 p = OnWheel(1, 0, 0.9f);
        world.input().MouseMove(p);
        if (held == Held::FingerAlreadyDown) {
            world.input().TouchDown(0, p);
            Frames(2);
        } else if (held == Held::MouseAlreadyDown) {
            world.input().MouseButton(0, true);
            Frames(2);
        }
        Open();
        // Pressed after Show but before any frame has run with the dialog open.
        if (held == Held::MousePressedAsItOpens) world.input().MouseButton(0, true);
        Frames(3);
        // Compared exactly, since nothing may have touched the start colour.
        EXPECT_EQ(picker()->currentColor(), kStart) << "picked before a stroke began";

        // Lifted and put down again, it picks.
        if (held == Held::FingerAlreadyDown) {
            world.input().TouchUp(0, p);
            // This frame shows the finger lifted; without it the up and down would fall together
            // and might not read as a new stroke.
            Frames(1);
            world.input().TouchDown(0, p);
            Frames(1);
            world.input().TouchUp(0, p);
            Frames(1);
        } else {
            world.input().MouseButton(0, false);
            Frames(1);
            Click(p);
        }
        // At 0.9 of the rim to the right the colour is about (1, 0.1, 0.1), so both limits leave
        // room, and the start colour fails both.
        EXPECT_GT(picker()->currentColor().r, 0.95f);
        EXPECT_LT(picker()->currentColor().g, 0.2f);
        picker()->Cancel();
    }
}

// The fingers rest on red and cyan, so a pick from either would show. They stay down while the
// mouse picks.
TEST_F(ColorPickerTest, TwoFingersPickNothingButTheMouseStillCan) {
    Open();
    Frames(1);
    world.input().TouchDown(0, OnWheel(1, 0, 0.8f));
    world.input().TouchDown(1, OnWheel(-1, 0, 0.8f));
    Frames(2);
    EXPECT_EQ(picker()->currentColor(), kStart);
    world.input().MouseMove(OnWheel(0, -1, 0.9f));
    world.input().MouseButton(0, true);
    Frames(1);
    // Near the bottom rim blue is 1 and green about 0.1; the start colour's 0.8 and 0.4 would fail
    // both checks.
    EXPECT_GT(picker()->currentColor().b, 0.95f);
    EXPECT_LT(picker()->currentColor().g, 0.2f);
}

TEST_F(ColorPickerTest, DraggingAcrossTheWheelKeepsPicking) {
    Open();
    Frames(1);
    world.input().TouchDown(0, OnWheel(1, 0, 0.8f));
    Frames(1);
    ExpectColor(picker()->currentColor(), {1, 0.2f, 0.2f, 1});
    // Moved without lifting, so this is still the first stroke; the opposite side gives the
    // opposite hue.
    world.input().TouchMove(0, OnWheel(-1, 0, 0.8f));
    Frames(1);
    ExpectColor(picker()->currentColor(), {0.2f, 1, 1, 1});
}

TEST_F(ColorPickerTest, ItsButtonsCloseItAndAnswerOnce) {
    struct Case {
        const char* button;
        bool keepsPick;
    } cases[] = {{"ConfirmButton", true}, {"CancelButton", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        results.clear();
        // Drops the events of the previous round, so the count below covers this showing alone.
        events.clear();
        Open();
        Frames(1);
        // Two picks before the button: confirming must give the later one, and cancelling the
        // start colour rather than the earlier pick.
        Click(OnWheel(-1, 0, 0.8f));
        Click(OnWheel(1, 0, 0.8f));
        Click(Centre(c.button));  // the press on the button is off the wheel: no pick
        EXPECT_FALSE(picker()->isOpen());
        ASSERT_EQ(results.size(), 1u);
        if (c.keepsPick)
            ExpectColor(results[0], {1, 0.2f, 0.2f, 1});
        else
            EXPECT_EQ(results[0], kStart);
        ASSERT_EQ(Events("colorpicker").size(), 1u);
        // Gives a late second answer time to turn up.
        Frames(5);
        EXPECT_EQ(results.size(), 1u);
    }
}

// Showing the dialog while it is open settles the first caller as a cancel would: it gets its
// start colour, although red was picked meanwhile.
TEST_F(ColorPickerTest, OpeningItAgainStillAnswersTheFirstCaller) {
    std::vector<Color> first;
    picker()->Show(kStart, [&first](Color c) { first.push_back(c); });
    Frames(1);
    Click(OnWheel(1, 0, 0.8f));
    Open(Color::White());
    // Checked without stepping a frame: the first caller is answered within the second Show.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], kStart);
    EXPECT_TRUE(picker()->isOpen());
    EXPECT_EQ(picker()->currentColor(), Color::White());
    picker()->Confirm();
    ASSERT_EQ(results.size(), 1u);
    // Confirming the second showing must not call the first caller again.
    EXPECT_EQ(first.size(), 1u);

    // A caller that opens the dialog again from its callback gets a dialog that stays open.
    picker()->Show(kStart, [this](Color) { Open(); });
    // The callback shows the dialog again from inside Cancel. If closing came after the callback,
    // it would shut the new dialog too.
    picker()->Cancel();
    EXPECT_TRUE(picker()->isOpen());
}

}  // namespace
}  // namespace quenlit::test
