#include "connectivity/BluetoothUI.h"
#include "engine/GameObject.h"
#include "engine/LayoutElement.h"
#include "engine/RectMask.h"
#include "engine/ScrollRect.h"
#include "engine/Widgets.h"
#include "scene/DeviceListLayout.h"
#include "scene/IconArt.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/StackLayout.h"
#include "scene/UiKit.h"
#include "ui/UIController.h"

namespace quenlit {

namespace {

using engine::GameObject;
using engine::Text;

constexpr float kColumnWidth = 960;  // the screen's content keeps a phone's width on wide screens
constexpr float kTitleHeight = 190;
constexpr float kEntryHeight = 150;
constexpr float kNameHeight = 100;

// Calls a screen operation if the screen exists.
template <void (BluetoothUI::*Op)()>
std::function<void()> Screen() {
    return [] {
        if (BluetoothUI* s = BluetoothUI::Instance()) (s->*Op)();
    };
}

// What the back key does: the screen's own cancel buttons lead there too.
void Back() {
    if (UIController* u = UIController::Instance()) u->OnBackButtonClicked();
}

// A row of a stacked column: full width, its own height, hung from the top (the column
// places it).
void Row(GameObject& go, float height) {
    go.rectTransform().SetStretch({0, 1}, {1, 1});
    go.rectTransform().offsetMin.y = -height;
}

// A state of the screen whose first child is a centred column that scrolls when the
// screen is too short for it. `bottom` keeps a margin under it, so that a row half
// scrolled out never sits at the screen's very edge.
GameObject* ColumnPanel(GameObject& parent, const std::string& name, GameObject*& column, float bottom = 0) {
    GameObject* panel = ui::Panel(parent, name, style::kBackground);
    ui::Stretch(*panel, {0, 0}, {1, 1}, 0, bottom, 0, 0);
    panel->AddComponent<engine::RectMask>();
    auto* scroll = panel->AddComponent<engine::ScrollRect>();
    column = panel->AddChild("Column");
    column->rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, 0}, {kColumnWidth, 0});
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

// Two buttons side by side; the first cancels (as the back key does), the second acts.
GameObject* ButtonRow(GameObject& column, const std::string& cancelLabel, const std::string& actionName, const std::string& actionLabel,
                      std::function<void()> action) {
    GameObject* row = ui::Node(column, "Buttons");
    Row(*row, style::kButtonHeight);
    engine::Button* cancel = ui::TextButton(*row, "CancelButton", cancelLabel, ui::ButtonStyle::Secondary, Back);
    ui::Stretch(cancel->gameObject(), {0, 0}, {0.5f, 1}, 0, 0, 18, 0);
    if (!actionName.empty()) {
        engine::Button* act = ui::TextButton(*row, actionName, actionLabel, ui::ButtonStyle::Primary, std::move(action));
        ui::Stretch(act->gameObject(), {0.5f, 0}, {1, 1}, 18, 0, 0, 0);
    } else {
        ui::Stretch(cancel->gameObject(), {0.25f, 0}, {0.75f, 1});
    }
    return row;
}

// A list: its own text is the title, its children the entries.
GameObject* DeviceList(GameObject& parent, const std::string& name, const std::string& title) {
    Text* t = ui::Label(parent, name, title, 48, Text::Anchor::UpperLeft);
    GameObject* list = &t->gameObject();
    Row(*list, 100);
    list->AddComponent<DeviceListLayout>()->header = 90;
    return list;
}

// One entry of the paired or found list: a button with the name (child 0) and a progress
// mark (child 1) shown while a connection to it is tried. A long name is cut at the
// button's edge.
void BuildDeviceButton(GameObject& go) {
    Row(go, kEntryHeight);
    ui::Fill(go, style::kPanel, engine::Image::Shape::RoundedRect, 30);
    go.AddComponent<engine::Button>();
    go.AddComponent<engine::RectMask>();
    Text* name = ui::Label(go, "Name", "", 46, Text::Anchor::MiddleLeft);
    name->richText = false;
    ui::Stretch(name->gameObject(), {0, 0}, {1, 1}, 40, 0, 150, 0);
    GameObject* mark = ui::ProgressMark(go, "ProgressMark");
    mark->rectTransform().SetAnchored({1, 0.5f}, {1, 0.5f}, {-40, 0}, {90, 90});
    mark->SetActive(false);
}

// One entry of a connected list: the name as plain text.
void BuildDeviceName(GameObject& go) {
    Row(go, kNameHeight);
    auto* t = go.AddComponent<Text>();
    t->fontSize = 46;
    t->alignment = Text::Anchor::MiddleLeft;
    t->color = style::kInk;
    t->richText = false;
}

void BuildStart(GameObject& panel) {
    GameObject* start = ui::Node(panel, "StartPanel");
    GameObject* header = ui::Node(*start, "Header");
    header->rectTransform().SetStretch({0, 1}, {1, 1});
    header->rectTransform().offsetMin = {0, -190};
    engine::Button* back = ui::SpriteButton(*header, "BackButton", IconArt::Back(), Back);
    back->gameObject().rectTransform().SetAnchored({0, 0.5f}, {0, 0.5f}, {40, 0}, {130, 130});
    Text* title = ui::Label(*header, "Title", "Bluetooth", 72, Text::Anchor::MiddleCenter, true);
    ui::Stretch(title->gameObject(), {0, 0}, {1, 1}, 190, 0, 190, 0);

    GameObject* column = ui::Node(*start, "Buttons");
    column->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {800, 600});
    column->AddComponent<StackLayout>()->spacing = 36;
    Text* hint = ui::Label(*column, "Hint", "Play with someone nearby: one of you hosts the game, the other joins it.", 46,
                           Text::Anchor::MiddleCenter);
    hint->color = style::kMutedInk;
    hint->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 180});
    engine::Button* host = ui::TextButton(*column, "HostButton", "Host a game", ui::ButtonStyle::Primary, Screen<&BluetoothUI::StartHost>());
    host->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {760, 150});
    engine::Button* join =
        ui::TextButton(*column, "JoinButton", "Join a game", ui::ButtonStyle::Primary, Screen<&BluetoothUI::ShowDiscoveryPanel>());
    join->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {760, 150});
}

void BuildHost(GameObject& panel) {
    GameObject* column = nullptr;
    ColumnPanel(panel, "HostPanel", column);
    TitleRow(*column, "Title", "Waiting for players");

    engine::ScrollRect* scroll = ui::ScrollView(*column, "ScrollView");
    Row(scroll->gameObject(), BluetoothUI::HOST_LIST_HEIGHT_PORTRAIT);
    ui::Fill(scroll->gameObject(), style::kSecondary, engine::Image::Shape::RoundedRect, style::kCardRadius);
    scroll->gameObject().AddComponent<engine::LayoutElement>()->minHeight = BluetoothUI::HOST_LIST_HEIGHT_PORTRAIT;
    ui::Stretch(*scroll->viewport, {0, 0}, {1, 1}, 30, 20, 30, 20);
    scroll->spacing = 20;

    GameObject* info = ui::Node(*scroll->content, "DiscoverableInfo");
    Row(*info, 290);
    Text* infoText = ui::Label(*info, "Text", "Other devices cannot find this one yet. Make it visible so that they can join.", 42,
                               Text::Anchor::MiddleCenter);
    infoText->color = style::kMutedInk;
    ui::Stretch(infoText->gameObject(), {0, 1}, {1, 1}, 10, -130, 10, 0);
    engine::Button* visible = ui::TextButton(*info, "MakeVisibleButton", "Make visible", ui::ButtonStyle::Secondary,
                                             Screen<&BluetoothUI::RequestDiscoverable>());
    visible->gameObject().rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 10}, {560, 140});
    ui::Fill(visible->gameObject(), engine::Color::White(), engine::Image::Shape::RoundedRect, style::kButtonRadius);

    // Under the hint, which has to be seen first while this device is hidden.
    DeviceList(*scroll->content, "ConnectedDevices", BluetoothUI::ConnectedTitle(0));

    GameObject* buttons = ButtonRow(*column, "Cancel", "StartGameButton", "Start game", Screen<&BluetoothUI::HostStartGame>());
    buttons->GetChild(1)->SetActive(false);
}

void BuildScan(GameObject& panel) {
    GameObject* column = nullptr;
    ColumnPanel(panel, "ScanPanel", column, style::kButtonHeight + 30);
    TitleRow(*column, "Title", "Bluetooth devices");
    ButtonRow(*column, "Cancel", "ScanButton", "Scan", Screen<&BluetoothUI::Scan>());
    GameObject* spinner = ui::Node(*column, "ScanSpinner");
    Row(*spinner, 110);
    GameObject* ring = ui::ProgressMark(*spinner, "Ring");
    ring->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    spinner->SetActive(false);
    DeviceList(*column, "PairedDevices", BluetoothUI::PairedTitle(0));
    DeviceList(*column, "FoundDevices", BluetoothUI::FoundTitle(0));
}

void BuildClient(GameObject& panel) {
    GameObject* column = nullptr;
    ColumnPanel(panel, "ClientPanel", column, style::kButtonHeight + 30);
    TitleRow(*column, "Title", "Joined");
    Text* hint = ui::Label(*column, "Hint", "Waiting for the host to start the game.", 42, Text::Anchor::MiddleCenter);
    hint->color = style::kMutedInk;
    Row(hint->gameObject(), 110);
    DeviceList(*column, "ConnectedDevices", BluetoothUI::ConnectedTitle(0));
    ButtonRow(*column, "Leave", "", "", {});
}

void BuildDiscoverable(GameObject& panel) {
    GameObject* dialog = ui::Panel(panel, "DiscoverablePanel", style::kDialogShade);
    GameObject* card = ui::Card(*dialog, "Dialog", {0.5f, 0.5f}, {0, 0}, {980, 600});
    ui::Fill(*card, engine::Color::White(), engine::Image::Shape::RoundedRect, style::kCardRadius);
    Text* title = ui::Label(*card, "Title", "Make this device visible", 60, Text::Anchor::MiddleCenter, true);
    title->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -50}, {900, 100});
    Text* body = ui::Label(*card, "Message", "Other devices can only join a game hosted on a device they can see.", 46,
                           Text::Anchor::MiddleCenter);
    body->color = style::kMutedInk;
    body->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -165}, {900, 200});
    GameObject* buttons = ui::Node(*card, "Buttons");
    buttons->rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 50}, {900, style::kButtonHeight});
    // Over the waiting room it stops hosting, as the back key does there; over the start it
    // only closes the request.
    engine::Button* no = ui::TextButton(*buttons, "CancelButton", "Cancel", ui::ButtonStyle::Secondary, [] {
        BluetoothUI* s = BluetoothUI::Instance();
        if (s && s->isHostPanelActive())
            Back();
        else if (s)
            s->HideDiscoverablePanel();
    });
    ui::Stretch(no->gameObject(), {0, 0}, {0.5f, 1}, 0, 0, 18, 0);
    engine::Button* yes =
        ui::TextButton(*buttons, "MakeVisibleButton", "Make visible", ui::ButtonStyle::Primary, Screen<&BluetoothUI::RequestDiscoverable>());
    ui::Stretch(yes->gameObject(), {0.5f, 0}, {1, 1}, 18, 0, 0, 0);
    dialog->SetActive(false);
}

}  // namespace

void BuildBluetoothScreen(SceneContext& ctx) {
    GameObject* panel = ui::Panel(*ctx.canvas, "BluetoothUI", style::kBackground);
    BuildStart(*panel);
    BuildHost(*panel);
    BuildScan(*panel);
    BuildClient(*panel);
    // Last, so that it shows over the host's waiting room when visibility is lost there.
    BuildDiscoverable(*panel);
    panel->SetActive(false);

    // On the always-active canvas: the screen's deferred list updates keep running while
    // its panel is closed.
    auto* screen = ctx.canvas->AddComponent<BluetoothUI>();
    screen->panel = panel;
    screen->buttonTemplate = engine::Prefab("DeviceButton", BuildDeviceButton);
    screen->textTemplate = engine::Prefab("DeviceName", BuildDeviceName);
}

}  // namespace quenlit
