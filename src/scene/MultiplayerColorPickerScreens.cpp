/*
 * Builds the colour palette in which a participant picks a colour: a shade over the canvas, an
 * opaque card, a toggle cell for every palette index, and Cancel and Confirm. The cells share one
 * toggle group and report their index to the picker. Swatches and buttons look the picker up when
 * they are pressed, so they can be built before the component that answers them is added at the
 * end. The panel is handed to that component and then switched off, so it stays hidden until
 * something opens it.
 */
#include <string>

#include "engine/GameObject.h"
#include "engine/Toggle.h"
#include "engine/ToggleGroup.h"
#include "engine/Widgets.h"
#include "multiplayer/MultiplayerColorPicker.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/UiKit.h"

namespace quenlit {

using engine::GameObject;

namespace {

// Dark ink on the light shades, white on the rest, so the check mark always reads.
engine::Color CheckInk(engine::Color c) {
    // The weights add up to 1, so white gives 1 and takes dark ink. Pure green gives 0.7152 and
    // also takes dark ink, while pure red gives 0.2126 and takes white.
    float luminance = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    return luminance > 0.55f ? style::kInk : engine::Color::White();
}

// One swatch: the toggle takes the press over the whole cell; its first child is the
// colour the picker reads back.
void BuildSwatch(GameObject& group, engine::ToggleGroup& toggleGroup, int index) {
    // The name is a contract: the MultiplayerColorPicker.Pick operation finds a cell by "Color"
    // and its index.
    GameObject* cell = ui::Node(group, "Color" + std::to_string(index));
    // Practically invisible, but it gives the cell a surface to press; the swatch and both marks
    // above it switch raycastTarget off.
    ui::Fill(*cell, engine::Color{1, 1, 1, 0.001f});
    auto* toggle = cell->AddComponent<engine::Toggle>();
    engine::Color c = MultiplayerColorPicker::PaletteColor(index);

    GameObject* swatch = ui::Node(*cell, "Swatch");
    ui::Stretch(*swatch, {0, 0}, {1, 1}, 10, 10, 10, 10);
    ui::Fill(*swatch, c, engine::Image::Shape::RoundedRect, 24)->raycastTarget = false;

    engine::Text* check = ui::Label(*cell, "Checkmark", "\u2713", 72, engine::Text::Anchor::MiddleCenter, true);
    check->color = CheckInk(c);
    check->raycastTarget = false;
    toggle->graphic = check;

    // Shown while the row belongs to another participant.
    GameObject* veil = ui::Node(*cell, "Blocked");
    ui::Stretch(*veil, {0, 0}, {1, 1}, 10, 10, 10, 10);
    engine::Color veilColor = style::kPanel;
    veilColor.a = 0.75f;
    ui::Fill(*veil, veilColor, engine::Image::Shape::RoundedRect, 24)->raycastTarget = false;
    engine::Text* cross = ui::Label(*veil, "Mark", "\u2715", 56, engine::Text::Anchor::MiddleCenter, true);
    cross->color = style::kMutedInk;
    cross->raycastTarget = false;
    veil->SetActive(false);

    toggle->SetGroup(&toggleGroup);
    // The new state is dropped: ColorChanged gets the index whether the toggle went on or off. The
    // index is captured by value because the listener outlives this call.
    toggle->onValueChanged.push_back([index](bool) {
        if (MultiplayerColorPicker* p = MultiplayerColorPicker::Instance()) p->ColorChanged(index);
    });
}

}  // namespace

void BuildMultiplayerColorPicker(SceneContext& ctx) {
    GameObject* panel = ui::Panel(*ctx.canvas, "MultiplayerColorPicker", style::kDialogShade);
    GameObject* card = ui::Node(*panel, "Card");
    // Opaque: the setup screen would show through otherwise.
    engine::Color cardColor = style::kPanel;
    cardColor.a = 1;
    ui::Fill(*card, cardColor, engine::Image::Shape::RoundedRect, style::kCardRadius);
    ui::Label(*card, "Title", "Choose your colour", 56, engine::Text::Anchor::MiddleCenter, true);

    GameObject* group = ui::Node(*card, "ColorGroup");
    auto* toggleGroup = group->AddComponent<engine::ToggleGroup>();
    // Indices start at 1 and include COLOR_COUNT itself; the same number goes to PaletteColor, the
    // cell's name and ColorChanged.
    for (int i = 1; i <= MultiplayerColorPicker::COLOR_COUNT; ++i) BuildSwatch(*group, *toggleGroup, i);

    ui::TextButton(*card, "CancelButton", "Cancel", ui::ButtonStyle::Secondary, [] {
        if (MultiplayerColorPicker* p = MultiplayerColorPicker::Instance()) p->Cancel();
    });
    ui::TextButton(*card, "ConfirmButton", "Confirm", ui::ButtonStyle::Primary, [] {
        if (MultiplayerColorPicker* p = MultiplayerColorPicker::Instance()) p->Confirm();
    });

    auto* picker = ctx.canvas->AddComponent<MultiplayerColorPicker>();
    picker->panel = panel;
    panel->SetActive(false);
}

}  // namespace quenlit
