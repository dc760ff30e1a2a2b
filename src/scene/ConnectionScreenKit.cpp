/*
 * Assembles the shared parts of the connection screens from UiKit widgets and layout components. A
 * caller gets an empty column from ColumnPanel and fills it through TitleRow, ButtonRow and
 * DeviceList, each of which passes its object through Row. Row settles the height alone, and the
 * vertical place is left to the column's own layout. The two entry builders work on an object
 * handed to them, so they can serve as templates, and they leave the name's text and the press
 * action to their user.
 */
#include "scene/ConnectionScreenKit.h"

#include "engine/RectMask.h"
#include "engine/ScrollRect.h"
#include "scene/DeviceListLayout.h"
#include "scene/IconArt.h"
#include "scene/SceneStyle.h"
#include "scene/StackLayout.h"
#include "scene/UiKit.h"
#include "ui/BannerLift.h"
#include "ui/UIController.h"

namespace quenlit::connection_kit {

using engine::GameObject;
using engine::Text;

// The controller is looked up at each press, not when the button is built; with none present the
// press does nothing.
void Back() {
    if (UIController* u = UIController::Instance()) u->OnBackButtonClicked();
}

// Both anchors lie on the parent's top edge, so the height comes from offsetMin alone: a height of
// 150 puts the bottom edge 150 units below that edge.
void Row(GameObject& go, float height) {
    go.rectTransform().SetStretch({0, 1}, {1, 1});
    engine::SetY(go.rectTransform().offsetMin, -height);
}

GameObject* ColumnPanel(GameObject& parent, const std::string& name, GameObject*& column, float bottom) {
    GameObject* panel = ui::Panel(parent, name, style::kBackground);
    ui::Stretch(*panel, {0, 0}, {1, 1}, 0, bottom, 0, 0);
    // The same margin as in the stretch above; a change to one has to reach the other.
    panel->AddComponent<BannerLift>()->bottom = bottom;
    panel->AddComponent<engine::RectMask>();
    auto* scroll = panel->AddComponent<engine::ScrollRect>();
    column = panel->AddChild("Column");
    // Pinned by its top centre, so the column grows downward from its starting height of 0.
    column->rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, 0}, {kColumnWidth, 0});
    // The panel is viewport and mask at once, so rows scrolled past its edges are clipped.
    scroll->viewport = panel;
    scroll->content = column;
    scroll->spacing = 24;
    panel->SetActive(false);
    return panel;
}

Text* TitleRow(GameObject& column, const std::string& name, const std::string& text) {
    Text* t = ui::Label(column, name, text, 64, Text::Anchor::MiddleCenter, true);
    Row(t->gameObject(), kTitleHeight);
    return t;
}

GameObject* ButtonRow(GameObject& column, const std::string& cancelLabel, const std::string& actionName, const std::string& actionLabel,
                      std::function<void()> action) {
    GameObject* row = ui::Node(column, "Buttons");
    Row(*row, style::kButtonHeight);
    engine::Button* cancel = ui::TextButton(*row, "CancelButton", cancelLabel, ui::ButtonStyle::Secondary, Back);
    // Each half gives up 18 units at the middle, a gap of 36: in the 960-unit column both buttons
    // are 462 wide.
    ui::Stretch(cancel->gameObject(), {0, 0}, {0.5f, 1}, 0, 0, 18, 0);
    // With an empty actionName, actionLabel and action go unused.
    if (!actionName.empty()) {
        engine::Button* act = ui::TextButton(*row, actionName, actionLabel, ui::ButtonStyle::Primary, std::move(action));
        ui::Stretch(act->gameObject(), {0.5f, 0}, {1, 1}, 18, 0, 0, 0);
    } else {
        // Replaces the left-half stretch set above with the middle half, 480 of 960 units.
        ui::Stretch(cancel->gameObject(), {0.25f, 0}, {0.75f, 1});
    }
    return row;
}

GameObject* DeviceList(GameObject& parent, const std::string& name, const std::string& title) {
    Text* t = ui::Label(parent, name, title, 48, Text::Anchor::UpperLeft);
    GameObject* list = &t->gameObject();
    // Only a starting height: DeviceListLayout moves the bottom edge to fit the entries, giving
    // 110 for an empty list (header 90 plus footer 20).
    Row(*list, 100);
    list->AddComponent<DeviceListLayout>()->header = 90;
    return list;
}

void BuildStart(GameObject& panel, const std::string& titleText, const std::string& hintText, std::function<void()> hostAction,
                std::function<void()> joinAction) {
    GameObject* start = ui::Node(panel, "StartPanel");
    GameObject* header = ui::Node(*start, "Header");
    header->rectTransform().SetStretch({0, 1}, {1, 1});
    header->rectTransform().offsetMin = {0, -190};
    engine::Button* back = ui::SpriteButton(*header, "BackButton", IconArt::Back(), Back);
    back->gameObject().rectTransform().SetAnchored({0, 0.5f}, {0, 0.5f}, {40, 0}, {130, 130});
    Text* title = ui::Label(*header, "Title", titleText, 72, Text::Anchor::MiddleCenter, true);
    // Equal insets keep the title centred on the screen and clear of the back button, which ends
    // at 40 + 130 = 170.
    ui::Stretch(title->gameObject(), {0, 0}, {1, 1}, 190, 0, 190, 0);

    GameObject* column = ui::Node(*start, "Buttons");
    column->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {800, 600});
    // The children below all sit at position 0 and rely on this layout to part them. Their
    // heights, 180 + 150 + 150, with two gaps of 36 take 552 of the 600 units.
    column->AddComponent<StackLayout>()->spacing = 36;
    Text* hint = ui::Label(*column, "Hint", hintText, 46, Text::Anchor::MiddleCenter);
    hint->color = style::kMutedInk;
    hint->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 180});
    engine::Button* host = ui::TextButton(*column, "HostButton", "Host a game", ui::ButtonStyle::Primary, std::move(hostAction));
    host->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {760, 150});
    engine::Button* join = ui::TextButton(*column, "JoinButton", "Join a game", ui::ButtonStyle::Primary, std::move(joinAction));
    join->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {760, 150});
}

void BuildDeviceButton(GameObject& go) {
    Row(go, kEntryHeight);
    ui::Fill(go, style::kPanel, engine::Image::Shape::RoundedRect, 30);
    go.AddComponent<engine::Button>();
    go.AddComponent<engine::RectMask>();
    // Added before the mark, because users of the template find the children by index.
    Text* name = ui::Label(go, "Name", "", 46, Text::Anchor::MiddleLeft);
    name->richText = false;
    // The right inset of 150 keeps the name off the mark, which covers 40 to 130 units from that
    // edge.
    ui::Stretch(name->gameObject(), {0, 0}, {1, 1}, 40, 0, 150, 0);
    GameObject* mark = ui::ProgressMark(go, "ProgressMark");
    mark->rectTransform().SetAnchored({1, 0.5f}, {1, 0.5f}, {-40, 0}, {90, 90});
    mark->SetActive(false);
}

// The text sits on the object itself, so unlike the device button this entry has no child to look
// up.
void BuildDeviceName(GameObject& go) {
    Row(go, kNameHeight);
    auto* t = go.AddComponent<Text>();
    t->fontSize = 46;
    t->alignment = Text::Anchor::MiddleLeft;
    t->color = style::kInk;
    t->richText = false;
}

}  // namespace quenlit::connection_kit
