/*
 * Exercises the multiplayer colour picker inside the loaded scene, checking the selected index,
 * the swatch toggles and the reported result against each other. A test typically opens the picker
 * with a start index and a callback, picks a swatch by simulated click or by switching its toggle,
 * then ends with Confirm or Cancel and reads what the callback appended to the shared result list.
 * Swatch indices start at 1 and rows at 0, with six indices to a row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Toggle.h"
#include "engine/Widgets.h"
#include "multiplayer/MultiplayerColorPicker.h"
#include "support/GameFixture.h"

namespace quenlit::test {
namespace {

using engine::Color;

class MultiplayerColorPickerTest : public GameFixture {
protected:
    MultiplayerColorPicker* picker() const { return MultiplayerColorPicker::Instance(); }
    engine::GameObject* Cell(int index) { return world.Find("Scene/Canvas/MultiplayerColorPicker/Card/ColorGroup/Color" + std::to_string(index)); }
    engine::Toggle* ToggleOf(int index) {
        engine::GameObject* go = Cell(index);
        return go ? go->GetComponent<engine::Toggle>() : nullptr;
    }
    // Collects indices in ascending order, so comparing with a one-element vector proves both that
    // the wanted toggle is on and that no other is. The toggles are used without a null check, so
    // swatches 1 to COLOR_COUNT must exist in the scene.
    std::vector<int> OnToggles() {
        std::vector<int> on;
        for (int i = 1; i <= MultiplayerColorPicker::COLOR_COUNT; ++i)
            if (ToggleOf(i)->isOn()) on.push_back(i);
        return on;
    }
    void Open(int start) {
        picker()->Show(start, [this](int index, Color c) { results.push_back({index, c}); });
    }
    // Goes through the input system instead of the toggle, so a swatch that refuses input stays as
    // it was. Press and release get a frame each, or the press would be gone before a frame saw
    // it. The object needs an Image, whose centre is the click point.
    void Click(engine::GameObject& go) {
        engine::Vec2 p = go.GetComponent<engine::Image>()->ScreenRect().Center();
        world.input().MouseMove(p);
        world.input().MouseButton(0, true);
        Frames(1);
        world.input().MouseButton(0, false);
        Frames(1);
    }
    struct Result {
        int index;
        Color color;
    };
    std::vector<Result> results;
};

// Splits a 0xRRGGBB value into bytes: 0x43A047 gives 67, 160 and 71. The tolerance covers float
// rounding, while alpha must be exactly 1.
void ExpectColor(Color got, std::uint32_t rgb) {
    EXPECT_NEAR(got.r * 255, static_cast<float>(rgb >> 16 & 0xFF), 0.01f);
    EXPECT_NEAR(got.g * 255, static_cast<float>(rgb >> 8 & 0xFF), 0.01f);
    EXPECT_NEAR(got.b * 255, static_cast<float>(rgb & 0xFF), 0.01f);
    EXPECT_EQ(got.a, 1.0f);
}

TEST_F(MultiplayerColorPickerTest, TheSceneHoldsEveryPaletteColourUnderItsIndexInRowsOfSix) {
    struct Case {
        int index, row;
        std::uint32_t rgb;
    } cases[] = {
        {1, 0, 0xFF8A80},  {3, 0, 0xE53935},  {6, 0, 0x880E0E},  {7, 1, 0x82B1FF},  {9, 1, 0x1E88E5},  {14, 2, 0x66BB6A},
        {15, 2, 0x43A047}, {21, 3, 0xFB8C00}, {22, 3, 0xEF6C00}, {27, 4, 0x8E24AA}, {36, 5, 0x00342D}, {42, 6, 0x880E4F},
        {43, 7, 0xBCAAA4}, {48, 7, 0x281916},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index));
        EXPECT_EQ(MultiplayerColorPicker::RowOf(c.index), c.row);
        ExpectColor(picker()->GetColorOnIndex(c.index), c.rgb);
    }
    // Every swatch shows the palette's colour, and no two indices share one.
    for (int i = 1; i <= MultiplayerColorPicker::COLOR_COUNT; ++i) {
        SCOPED_TRACE("index " + std::to_string(i));
        ASSERT_NE(ToggleOf(i), nullptr);
        ExpectColor(picker()->GetColorOnIndex(i), MultiplayerColorPicker::PALETTE[static_cast<std::size_t>(i - 1)]);
        for (int j = 1; j < i; ++j) EXPECT_NE(MultiplayerColorPicker::PALETTE[static_cast<std::size_t>(i - 1)], MultiplayerColorPicker::PALETTE[static_cast<std::size_t>(j - 1)]);
    }
    EXPECT_EQ(Cell(MultiplayerColorPicker::COLOR_COUNT + 1), nullptr);
}

TEST_F(MultiplayerColorPickerTest, ShowOpensWithTheStartIndexAloneSelected) {
    EXPECT_EQ(picker()->selectedIndex(), 1);
    EXPECT_FALSE(picker()->isOpen());
    Open(15);
    Frames(1);
    EXPECT_TRUE(picker()->isOpen());
    EXPECT_EQ(picker()->selectedIndex(), 15);
    EXPECT_EQ(picker()->oldIndex(), 1);
    ExpectColor(picker()->color(), 0x43A047);
    EXPECT_EQ(OnToggles(), std::vector<int>{15});
    EXPECT_TRUE(results.empty());
}

TEST_F(MultiplayerColorPickerTest, DisablingARowMovesASelectionInsideItToTheFirstUsableRow) {
    struct Case {
        const char* what;
        std::vector<int> takenBefore;
        int selected, row, want;
    } cases[] = {
        {"row 0 free: its middle colour", {}, 9, 1, 3},
        {"row 0 taken: the next row's middle colour", {0}, 9, 1, 15},
        {"first six rows taken: index 3 all the same", {0, 2, 3, 4, 5}, 9, 1, 3},
        {"a selection outside the row stays", {}, 22, 1, 22},
        {"the row's own middle colour moves too", {}, 3, 0, 9},
    };
    // The middle colour of a row is 6 * row + 3, so rows 0, 1 and 2 give 3, 9 and 15. With rows 0
    // to 5 disabled the selection falls back to 3 even though row 0 is itself taken. Index 22 lies
    // in row 3 and is untouched by disabling row 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The picker outlives each case, so rows are freed first. The selection is set after the
        // earlier rows are taken, because disabling those may already have moved it.
        picker()->EnableAllRows();
        for (int r : c.takenBefore) picker()->DisableRow(r);
        picker()->SetSelectedIndex(c.selected);
        picker()->DisableRow(c.row);
        EXPECT_EQ(picker()->selectedIndex(), c.want);
        EXPECT_EQ(OnToggles(), std::vector<int>{c.want});
        ExpectColor(picker()->color(), MultiplayerColorPicker::PALETTE[static_cast<std::size_t>(c.want - 1)]);
        for (int i = 6 * c.row + 1; i <= 6 * c.row + 6; ++i) EXPECT_FALSE(picker()->IsUsable(i)) << i;
    }
    picker()->EnableAllRows();
    for (int i = 1; i <= MultiplayerColorPicker::COLOR_COUNT; ++i) EXPECT_TRUE(picker()->IsUsable(i)) << i;
}

TEST_F(MultiplayerColorPickerTest, AFingerPicksAFreeSwatchButNotOneInATakenRow) {
    picker()->DisableRow(1);
    Open(15);
    Frames(1);
    Click(*Cell(8));  // row 1 is taken
    EXPECT_EQ(picker()->selectedIndex(), 15);
    Click(*Cell(27));
    EXPECT_EQ(picker()->selectedIndex(), 27);
    ExpectColor(picker()->color(), 0x8E24AA);
    EXPECT_EQ(OnToggles(), std::vector<int>{27});
    Click(*world.Find("Scene/Canvas/MultiplayerColorPicker/Card/ConfirmButton"));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].index, 27);
    EXPECT_FALSE(picker()->isOpen());
}

TEST_F(MultiplayerColorPickerTest, AStartIndexInATakenRowIsStillSelected) {
    picker()->DisableRow(1);
    // A taken row bars picking by hand, not opening on it: the start index is selected although
    // IsUsable denies it.
    Open(9);
    EXPECT_EQ(picker()->selectedIndex(), 9);
    EXPECT_EQ(OnToggles(), std::vector<int>{9});
    EXPECT_FALSE(picker()->IsUsable(9));
}

TEST_F(MultiplayerColorPickerTest, ConfirmReportsTheChoiceOnceAndCancelTheIndexBeforeOpening) {
    Open(15);
    ToggleOf(22)->SetIsOn(true);
    picker()->Confirm();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].index, 22);
    ExpectColor(results[0].color, 0xEF6C00);
    picker()->Confirm();  // a second press after closing reaches nobody
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(Events("participantcolor").size(), 1u);

    results.clear();
    // The index before this opening is the confirmed 22, so Cancel reports 22 with its colour and
    // switches that toggle back on, dropping both the start 27 and the pick 42.
    Open(27);
    ToggleOf(42)->SetIsOn(true);
    picker()->Cancel();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].index, 22);
    ExpectColor(results[0].color, 0xEF6C00);
    EXPECT_EQ(OnToggles(), std::vector<int>{22});
    EXPECT_FALSE(picker()->isOpen());
}

TEST_F(MultiplayerColorPickerTest, OpeningAgainWhileOpenCancelsTheFirstOpeningForItsOwnCaller) {
    std::vector<int> first;
    picker()->Show(15, [&first](int index, Color) { first.push_back(index); });
    ToggleOf(27)->SetIsOn(true);
    // The second Show first cancels the running one, so the first caller gets 1, the index before
    // its opening, and not 15 or 27. That cancel also restores the selection, which is why the new
    // old index is 1 again.
    Open(42);
    EXPECT_EQ(first, std::vector<int>{1});
    EXPECT_TRUE(picker()->isOpen());
    EXPECT_EQ(picker()->oldIndex(), 1);
    picker()->Confirm();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].index, 42);
    EXPECT_EQ(first.size(), 1u);
}

TEST_F(MultiplayerColorPickerTest, AnIndexOffThePaletteIsReportedAndChangesNothing) {
    picker()->SetSelectedIndex(9);
    for (int bad : {0, -5, MultiplayerColorPicker::COLOR_COUNT + 1}) {
        SCOPED_TRACE(bad);
        // Clearing per value makes the count below cover this round alone: the setter and the
        // colour lookup together log two errors, and the lookup answers with opaque white.
        events.clear();
        picker()->SetSelectedIndex(bad);
        EXPECT_EQ(picker()->selectedIndex(), 9);
        EXPECT_EQ(OnToggles(), std::vector<int>{9});
        ExpectColor(picker()->GetColorOnIndex(bad), 0xFFFFFF);
        EXPECT_EQ(Events("error").size(), 2u);
    }
    picker()->DisableRow(40);  // no such row: nothing to disable
    EXPECT_EQ(picker()->selectedIndex(), 9);
}

}  // namespace
}  // namespace quenlit::test
