/*
 * Builds the widget tree of the Bluetooth screen: a start page, the host's waiting room, the scan
 * page, the joined client's page and a dialog asking for visibility, all under one panel on the
 * canvas. The builders lay out the nodes and wire the buttons to BluetoothUI operations.
 * BuildBluetoothScreen runs them in drawing order, closes the panel and then adds the BluetoothUI
 * component that works on the finished tree.
 */
#include "connectivity/BluetoothUI.h"
#include "connectivity/DeviceLists.h"
#include "engine/GameObject.h"
#include "engine/LayoutElement.h"
#include "engine/ScrollRect.h"
#include "engine/Widgets.h"
#include "scene/ConnectionScreenKit.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/UiKit.h"

namespace quenlit {

namespace {

using engine::GameObject;
using engine::Text;
using namespace connection_kit;

// Calls a screen operation if the screen exists.
template <void (BluetoothUI::*Op)()>
std::function<void()> Screen() {
    // The instance is looked up at each press, not at build time: the buttons are made before
    // BuildBluetoothScreen adds the component. A press without a screen does nothing.
    return [] {
        if (BluetoothUI* s = BluetoothUI::Instance()) (s->*Op)();
    };
}

// The qualified call goes to the shared kit's start page; this function supplies the Bluetooth
// texts and the two actions.
void BuildStart(GameObject& panel) {
    connection_kit::BuildStart(panel, "Bluetooth", "Play with someone nearby: one of you hosts the game, the other joins it.",
                               Screen<&BluetoothUI::StartHost>(), Screen<&BluetoothUI::ShowDiscoveryPanel>());
}

void BuildHost(GameObject& panel) {
    GameObject* column = nullptr;
    // ColumnPanel sets column, which is null until then; the rows below go into it from top to
    // bottom.
    ColumnPanel(panel, "HostPanel", column, style::kButtonHeight + 30);
    TitleRow(*column, "Title", DeviceLists::WAITING_FOR_PLAYERS);
    // Title, buttons, list: as the Wi-Fi Direct host's, and a joining device never
    // moves the buttons under a finger.
    GameObject* buttons = ButtonRow(*column, "Cancel", "StartGameButton", "Start game", Screen<&BluetoothUI::HostStartGame>());
    // Child 1 is the start button, which follows Cancel; it starts hidden. Another child put
    // before it in the row would be hidden in its place.
    buttons->GetChild(1)->SetActive(false);

    engine::ScrollRect* scroll = ui::ScrollView(*column, "ScrollView");
    Row(scroll->gameObject(), BluetoothUI::HOST_LIST_HEIGHT_PORTRAIT);
    ui::Fill(scroll->gameObject(), style::kSecondary, engine::Image::Shape::RoundedRect, style::kCardRadius);
    // The same height goes to Row and to the minimum, so change both together.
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
    // In the row of height 290 the button covers 10 to 150 from the bottom and the text the top
    // 130, from 160 up, which leaves a gap of 10.
    visible->gameObject().rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 10}, {560, 140});
    ui::Fill(visible->gameObject(), engine::Color::White(), engine::Image::Shape::RoundedRect, style::kButtonRadius);

    // Under the hint, which has to be seen first while this device is hidden.
    DeviceList(*scroll->content, "ConnectedDevices", BluetoothUI::ConnectedTitle(0));
}

void BuildScan(GameObject& panel) {
    GameObject* column = nullptr;
    ColumnPanel(panel, "ScanPanel", column, style::kButtonHeight + 30);
    TitleRow(*column, "Title", "Bluetooth devices");
    ButtonRow(*column, "Cancel", "ScanButton", "Scan", Screen<&BluetoothUI::Scan>());
    GameObject* spinner = ui::Node(*column, "ScanSpinner");
    Row(*spinner, 110);
    GameObject* ring = ui::ProgressMark(*spinner, "Ring");
    // A ring of 100 centred in a row of 110 leaves 5 above and below.
    ring->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    spinner->SetActive(false);
    // The lists start empty, hence the count of 0; BluetoothUI words the titles, so the text has
    // one source.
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
    // Measured from the card's top, the title covers 50 to 150 and the message 165 to 365. The
    // buttons end 50 above the bottom of the card, which is 600 high, so a kButtonHeight above 185
    // would run into the message.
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
        // Decided at the press, since the same dialog can open over either page; without a screen
        // nothing happens.
        if (s && s->isHostPanelActive())
            Back();
        else if (s)
            s->HideDiscoverablePanel();
    });
    // Each button takes half of the 900 wide row and stops 18 short of the middle: 450 - 18 = 432
    // wide, with a gap of 36 between them.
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
    // The component sits on the canvas and not on the panel, so it has to be handed the panel,
    // along with the templates for its list entries.
    screen->panel = panel;
    screen->buttonTemplate = engine::Prefab("DeviceButton", BuildDeviceButton);
    screen->textTemplate = engine::Prefab("DeviceName", BuildDeviceName);
}

}  // namespace quenlit
