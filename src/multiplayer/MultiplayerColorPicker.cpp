/*
 * Runs the colour dialog over a group of toggles named "Color1", "Color2" and so on, keeping the
 * chosen index and its colour in step with them. Show stores the callback and the index to fall
 * back on, presses arrive through ColorChanged, and Confirm and Cancel both end in Close, which
 * hides the panel and hands the callback the current index and colour. The component is enabled
 * just while the dialog is open, so orientation changes are heard then, and Show lays the card out
 * afresh for those missed meanwhile. Awake has to run first, since it finds the toggle group.
 */
#include "multiplayer/MultiplayerColorPicker.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "core/EventHandler.h"
#include "engine/GameObject.h"
#include "engine/Toggle.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "services/Ads.h"
#include "util/ColorText.h"
#include "util/Error.h"
#include "util/ScreenNavigator.h"
#include "util/ScreenUtil.h"

namespace quenlit {

// Rows are colour families so that two participants in different rows never look alike:
// red, blue, green, orange, purple, teal, pink, brown.
const std::array<std::uint32_t, MultiplayerColorPicker::COLOR_COUNT> MultiplayerColorPicker::PALETTE = {
    0xFF8A80, 0xEF5350, 0xE53935, 0xD32F2F, 0xB71C1C, 0x880E0E,  //
    0x82B1FF, 0x42A5F5, 0x1E88E5, 0x1565C0, 0x0D47A1, 0x0A2D6E,  //
    0xA5D6A7, 0x66BB6A, 0x43A047, 0x2E7D32, 0x1B5E20, 0x0F4014,  //
    0xFFCC80, 0xFFA726, 0xFB8C00, 0xEF6C00, 0xE65100, 0xA53C00,  //
    0xCE93D8, 0xAB47BC, 0x8E24AA, 0x6A1B9A, 0x4A148C, 0x310C5F,  //
    0x80CBC4, 0x26A69A, 0x00897B, 0x00796B, 0x004D40, 0x00342D,  //
    0xF48FB1, 0xEC407A, 0xD81B60, 0xC2185B, 0xAD1457, 0x880E4F,  //
    0xBCAAA4, 0x8D6E63, 0x795548, 0x5D4037, 0x3E2723, 0x281916,  //
};

// Indices start at 1, so index 7 reads PALETTE[6], 0x82B1FF; shifts of 16, 8 and 0 give 130, 177
// and 255, which become about 0.51, 0.69 and 1.0. The range check guards the table access: 0 and
// 49 both give white.
engine::Color MultiplayerColorPicker::PaletteColor(int index) {
    if (index < 1 || index > COLOR_COUNT) return engine::Color::White();
    std::uint32_t v = PALETTE[static_cast<std::size_t>(index - 1)];
    auto channel = [v](int shift) { return static_cast<float>((v >> shift) & 0xFF) / 255.0f; };
    return {channel(16), channel(8), channel(0), 1};
}

MultiplayerColorPicker* MultiplayerColorPicker::Instance() { return engine::World::Current().Instance<MultiplayerColorPicker>(); }

void MultiplayerColorPicker::Awake() {
    world().RegisterInstance(this);
    mCurrentIndex = mOldIndex = 1;
    mColorGroup = panel ? panel->FindDeep("ColorGroup") : nullptr;
    if (engine::Toggle* t = ToggleOf(mCurrentIndex)) {
        t->SetIsOn(true, false);
        mCurrentColor = GetColorOnIndex(mCurrentIndex);
    }
    Layout();
    // Stays disabled until Show, which keeps the orientation handler unsubscribed while the dialog
    // is closed.
    SetEnabled(false);
}

void MultiplayerColorPicker::OnDestroy() { world().UnregisterInstance(this); }
void MultiplayerColorPicker::OnEnable() {
    EventHandler::onScreenOrientationChanged().Subscribe(Bind<&MultiplayerColorPicker::HandleScreenOrientationChanged>(this));
}
void MultiplayerColorPicker::OnDisable() {
    EventHandler::onScreenOrientationChanged().Unsubscribe(Bind<&MultiplayerColorPicker::HandleScreenOrientationChanged>(this));
}

bool MultiplayerColorPicker::isOpen() const { return panel && panel->activeSelf(); }

engine::Toggle* MultiplayerColorPicker::ToggleOf(int index) const {
    if (!mColorGroup) return nullptr;
    engine::GameObject* go = mColorGroup->Find("Color" + std::to_string(index));
    return go ? go->GetComponent<engine::Toggle>() : nullptr;
}

void MultiplayerColorPicker::Show(int startIndex, ColorCallback callback) {
    // A callback still held means the previous Show has not been answered. Cancel answers it and
    // puts the selection back, so it must run before mCallback and mOldIndex are overwritten
    // below.
    if (mCallback) Cancel();
    mCallback = std::move(callback);
    // Taken before SetSelectedIndex moves the selection; otherwise Cancel would return to
    // startIndex.
    mOldIndex = mCurrentIndex;
    SetSelectedIndex(startIndex);
    Layout();
    if (panel) panel->SetActive(true);
    SetEnabled(true);
}

void MultiplayerColorPicker::Confirm() { Close("confirm"); }

// The selection goes back before Close, because Close reports whatever is current. With 3
// selected, then Show(14) and a press on 20, Cancel reports 3.
void MultiplayerColorPicker::Cancel() {
    SetSelectedIndex(mOldIndex);
    Close("cancel");
}

void MultiplayerColorPicker::Close(const char* how) {
    // Read before the panel is hidden, after which it would be false.
    bool wasOpen = isOpen();
    if (panel) panel->SetActive(false);
    SetEnabled(false);
    // Taken out before the call: the callback may open the dialog again.
    ColorCallback callback = std::move(mCallback);
    // A moved-from std::function is left in an unspecified state, and Show tests mCallback to see
    // whether a dialog is unanswered, so it is emptied explicitly.
    mCallback = nullptr;
    // A press on a closed dialog reports nothing.
    if (!wasOpen && !callback) return;
    world().Log("participantcolor", {{"action", how}, {"index", mCurrentIndex}, {"color", ColorToHex(mCurrentColor)}});
    if (callback) callback(mCurrentIndex, mCurrentColor);
}

void MultiplayerColorPicker::ColorChanged(int num) {
    engine::Toggle* t = ToggleOf(num);
    // A report from a toggle that is off is ignored, so the toggle losing the selection cannot
    // overwrite the index of the one gaining it.
    if (!t || !t->isOn()) return;
    mCurrentIndex = num;
    mCurrentColor = GetColorOnIndex(num);
}

void MultiplayerColorPicker::SetSelectedIndex(int index) {
    engine::Toggle* target = ToggleOf(index);
    // A peer's colour index reaches here; one off the palette would leave nothing selected.
    if (!target) {
        Error("MultiplayerColorPicker", "SetSelectedIndex", "toggle-null");
        return;
    }
    for (int i : {mCurrentIndex, mOldIndex})
        if (engine::Toggle* t = ToggleOf(i); t && t != target) t->SetIsOn(false);
    mCurrentIndex = index;
    target->SetIsOn(true);
    // Already on (so no report came): the colour still follows the index.
    mCurrentColor = GetColorOnIndex(index);
}

// The colour is that of the Image on the toggle's first child, so the swatch must stay first.
engine::Color MultiplayerColorPicker::GetColorOnIndex(int index) const {
    engine::Toggle* t = ToggleOf(index);
    engine::GameObject* swatch = t && t->gameObject().childCount() > 0 ? t->gameObject().GetChild(0) : nullptr;
    engine::Image* image = swatch ? swatch->GetComponent<engine::Image>() : nullptr;
    if (!image) {
        Error("MultiplayerColorPicker", "GetColorOnIndex", "toggle-null");
        return engine::Color::White();
    }
    return image->color;
}

bool MultiplayerColorPicker::IsUsable(int index) const {
    engine::Toggle* t = ToggleOf(index);
    return t && t->interactable;
}

void MultiplayerColorPicker::SetUsable(int index, bool usable) {
    engine::Toggle* t = ToggleOf(index);
    if (!t) return;
    t->interactable = usable;
    // The swatch is a child and keeps its colour; the veil shows the row is taken.
    if (engine::GameObject* veil = t->gameObject().Find("Blocked")) veil->SetActive(!usable);
}

// Goes by the number of children in the scene's group; SetUsable skips a number that has no
// toggle.
void MultiplayerColorPicker::EnableAllRows() {
    int count = mColorGroup ? static_cast<int>(mColorGroup->childCount()) : 0;
    for (int i = 1; i <= count; ++i) SetUsable(i, true);
}

// Rows count from 0: row 2 covers indices 13 to 18. With 14 selected and row 0 already taken,
// index 3 is unusable and 9 usable, so the selection moves to 9. The row is disabled before the
// search so that the search passes over it.
void MultiplayerColorPicker::DisableRow(int row) {
    int first = ROW_LENGTH * row + 1;
    for (int i = first; i < first + ROW_LENGTH; ++i) SetUsable(i, false);
    if (mCurrentIndex < first || mCurrentIndex >= first + ROW_LENGTH) return;
    // Stays 0 when none of the searched rows is usable, and the selection then lands on index 3
    // although it is disabled. Testing one toggle per row is enough, as rows are disabled whole.
    int usableRow = 0;
    for (int a = 0; a < SEARCHED_ROWS; ++a)
        if (IsUsable(ROW_LENGTH * a + 3)) {
            usableRow = a;
            break;
        }
    int target = ROW_LENGTH * usableRow + 3;
    if (engine::Toggle* t = ToggleOf(mCurrentIndex)) t->SetIsOn(false);
    if (engine::Toggle* t = ToggleOf(target)) {
        t->SetIsOn(true);
        // Already on (row 0 taken as well): the index must still follow.
        mCurrentIndex = target;
        mCurrentColor = GetColorOnIndex(target);
    }
}

void MultiplayerColorPicker::Layout() {
    engine::GameObject* card = panel ? panel->Find("Card") : nullptr;
    if (!card || !mColorGroup) return;
    bool portrait = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Portrait;
    ScreenNavigator* nav = ScreenNavigator::Instance();
    float scaler = nav ? nav->canvasScaler() : 1.0f;
    // The card rises by half the banner's height in canvas units: a height of 150 at a scale of
    // 1.5 is 100 units, so the centre moves up 50. The scale is tested first to avoid a division
    // by zero.
    float lift = Ads::BannerVisible() && scaler > 0 ? static_cast<float>(Ads::BannerHeight()) / scaler / 2 : 0;
    // Upright: one block of all rows. Turned: two blocks of half the rows, side by side,
    // so the grid fits the short height.
    int blocks = portrait ? 1 : 2;
    // Rounds up, so an odd number of rows would still fit. Eight rows give 8 in a single block and
    // (8 + 1) / 2 = 4 in each of two.
    int rowsPerBlock = (ROW_COUNT + blocks - 1) / blocks;
    float cell = portrait ? 150 : 130, blockGap = 60, margin = 50;
    float blockW = cell * ROW_LENGTH;
    float gridW = blockW * static_cast<float>(blocks) + blockGap * static_cast<float>(blocks - 1);
    float gridH = cell * static_cast<float>(rowsPerBlock);
    float titleH = 100, buttonH = 140, gap = 30;
    // Upright, the grid is 900 by 1200 and the card 1000 by 1600; turned, the grid is 1620 by 520
    // and the card 1720 by 920.
    float w = std::max(gridW + 2 * margin, 900.0f);
    float h = margin + titleH + gap + gridH + gap + buttonH + margin;
    float top = h / 2;
    card->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, lift}, {w, h});
    auto place = [card](const char* name, engine::Vec2 position, engine::Vec2 size) {
        if (engine::GameObject* go = card->Find(name)) go->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    };
    place("Title", {0, top - margin - titleH / 2}, {w - 2 * margin, titleH});
    float gridY = top - margin - titleH - gap - gridH / 2;
    place("ColorGroup", {0, gridY}, {gridW, gridH});
    // Leaves 40 between the two buttons. Upright, (1000 - 100 - 40) / 2 is 430, so the cap of 420
    // applies and the centres sit at -230 and 230.
    float bw = std::min(420.0f, (w - 2 * margin - 40) / 2);
    float by = -top + margin + buttonH / 2;
    place("CancelButton", {-bw / 2 - 20, by}, {bw, buttonH});
    place("ConfirmButton", {bw / 2 + 20, by}, {bw, buttonH});

    int count = static_cast<int>(mColorGroup->childCount());
    for (int i = 1; i <= count; ++i) {
        engine::GameObject* go = mColorGroup->Find("Color" + std::to_string(i));
        if (!go) continue;
        // Turned, index 27 is row 4, column 2, which is the top row of block 1: x = -810 + 840 +
        // 2.5 * 130 = 355 and y = 260 - 65 = 195.
        int row = RowOf(i), col = (i - 1) % ROW_LENGTH;
        int block = row / rowsPerBlock, rowInBlock = row % rowsPerBlock;
        float x = -gridW / 2 + static_cast<float>(block) * (blockW + blockGap) + (static_cast<float>(col) + 0.5f) * cell;
        float y = gridH / 2 - (static_cast<float>(rowInBlock) + 0.5f) * cell;
        go->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {x, y}, {cell, cell});
    }
}

}  // namespace quenlit
