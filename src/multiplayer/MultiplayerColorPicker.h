// The fixed palette a participant of a networked match picks its colour from, and its
// dialog. Colours come in rows of six (a row is one colour family); the match disables
// the rows other participants use. Every Show reports exactly once to its callback, on
// Confirm with the choice, on Cancel with the index selected before it opened.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class GameObject;
class Toggle;
}  // namespace engine

namespace quenlit {

class MultiplayerColorPicker : public engine::Behaviour {
public:
    using ColorCallback = std::function<void(int index, engine::Color color)>;

    static constexpr int ROW_LENGTH = 6;
    static constexpr int ROW_COUNT = 8;
    static constexpr int COLOR_COUNT = ROW_LENGTH * ROW_COUNT;
    // A usable row is looked for among the first six only: five participants at most.
    static constexpr int SEARCHED_ROWS = 6;
    // 0xRRGGBB of indices 1 to COLOR_COUNT, light to dark along each row.
    static const std::array<std::uint32_t, COLOR_COUNT> PALETTE;
    // The palette's colour of an index, opaque; white outside 1..COLOR_COUNT.
    static engine::Color PaletteColor(int index);
    static int RowOf(int index) { return (index - 1) / ROW_LENGTH; }

    static MultiplayerColorPicker* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;

    // Opens the dialog with startIndex selected (even in a disabled row). A dialog still
    // open is cancelled first, so its own callback is not lost.
    void Show(int startIndex, ColorCallback callback);
    void Confirm();
    void Cancel();
    // A toggle's report: toggle "Color" + num took the selection when it is on.
    void ColorChanged(int num);

    int selectedIndex() const { return mCurrentIndex; }
    // Moves the toggles; an index without a toggle is reported and changes nothing.
    void SetSelectedIndex(int index);
    engine::Color color() const { return mCurrentColor; }
    int oldIndex() const { return mOldIndex; }
    void SetOldIndex(int index) { mOldIndex = index; }
    bool isOpen() const;

    // Read from the swatch of toggle "Color" + index, so the scene's palette is the table.
    engine::Color GetColorOnIndex(int index) const;
    void EnableAllRows();
    // The row's six toggles become unusable; a selection inside it moves to the first
    // usable row's middle colour (index 6a + 3).
    void DisableRow(int row);
    bool IsUsable(int index) const;

    engine::GameObject* panel = nullptr;  // the dialog, with "ColorGroup" inside

private:
    engine::Toggle* ToggleOf(int index) const;
    void SetUsable(int index, bool usable);
    void Close(const char* how);
    // Swatches six across when upright; turned, the rows sit in two blocks side by side.
    void Layout();
    void HandleScreenOrientationChanged() { Layout(); }

    engine::GameObject* mColorGroup = nullptr;
    int mCurrentIndex = 1;
    int mOldIndex = 1;
    engine::Color mCurrentColor = engine::Color::White();
    ColorCallback mCallback;
};

}  // namespace quenlit
