#include "connectivity/DeviceLists.h"
#include "connectivity/WifiP2pUI.h"
#include "engine/GameObject.h"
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
template <void (WifiP2pUI::*Op)()>
std::function<void()> Screen() {
    return [] {
        if (WifiP2pUI* s = WifiP2pUI::Instance()) (s->*Op)();
    };
}

// A progress mark centred in a row of its own.
GameObject* SpinnerRow(GameObject& column, const std::string& name) {
    GameObject* spinner = ui::Node(column, name);
    Row(*spinner, 110);
    GameObject* ring = ui::ProgressMark(*spinner, "Ring");
    ring->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    return spinner;
}

void BuildHost(GameObject& panel) {
    GameObject* column = nullptr;
    ColumnPanel(panel, "HostPanel", column, style::kButtonHeight + 30);
    TitleRow(*column, "Title", WifiP2pUI::CREATING_GROUP);
    SpinnerRow(*column, "Spinner");
    // Above the list, so that a client joining never moves the buttons under a finger.
    GameObject* buttons = ButtonRow(*column, "Cancel", "StartGameButton", "Start game", Screen<&WifiP2pUI::HostStartGame>());
    buttons->GetChild(1)->SetActive(false);
    DeviceList(*column, "ConnectedDevices", DeviceLists::ConnectedTitle(0))->SetActive(false);
}

void BuildScan(GameObject& panel) {
    GameObject* column = nullptr;
    ColumnPanel(panel, "ScanPanel", column, style::kButtonHeight + 30);
    TitleRow(*column, "Title", WifiP2pUI::WIFI_DEVICES);
    ButtonRow(*column, "Cancel", "ScanButton", "Scan", Screen<&WifiP2pUI::Scan>());
    SpinnerRow(*column, "ScanSpinner")->SetActive(false);
    DeviceList(*column, "FoundDevices", DeviceLists::FoundTitle(0));
}

void BuildClient(GameObject& panel) {
    GameObject* column = nullptr;
    ColumnPanel(panel, "ClientPanel", column, style::kButtonHeight + 30);
    TitleRow(*column, "Title", "Joined");
    Text* hint = ui::Label(*column, "Hint", "Waiting for the host to start the game.", 42, Text::Anchor::MiddleCenter);
    hint->color = style::kMutedInk;
    Row(hint->gameObject(), 110);
    ButtonRow(*column, "Leave", "", "", {});
    DeviceList(*column, "ConnectedDevices", DeviceLists::ConnectedTitle(0));
}

// A dialog over the screen: a shade and a card, the card being the shade's child 0.
GameObject* Dialog(GameObject& panel, const std::string& name, float height) {
    GameObject* shade = ui::Panel(panel, name, style::kDialogShade);
    GameObject* card = ui::Card(*shade, "Dialog", {0.5f, 0.5f}, {0, 0}, {980, height});
    ui::Fill(*card, engine::Color::White(), engine::Image::Shape::RoundedRect, style::kCardRadius);
    shade->SetActive(false);
    return card;
}

// Wi-Fi being switched on or off: the text (the card's child 0), a progress mark and a
// way out to the main menu.
void BuildInfo(GameObject& panel) {
    GameObject* card = Dialog(panel, "InfoPanel", 520);
    Text* text = ui::Label(*card, "Text", "", 54, Text::Anchor::MiddleCenter, true);
    text->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -50}, {900, 110});
    GameObject* mark = ui::ProgressMark(*card, "Spinner");
    mark->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 25}, {100, 100});
    engine::Button* cancel =
        ui::TextButton(*card, "CancelButton", "Cancel", ui::ButtonStyle::Secondary, Screen<&WifiP2pUI::CancelWifiEnabling>());
    cancel->gameObject().rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 50}, {440, style::kButtonHeight});
}

// Offered after repeated Wi-Fi Direct failures.
void BuildProblem(GameObject& panel) {
    GameObject* card = Dialog(panel, "ProblemPanel", 640);
    Text* title = ui::Label(*card, "Title", "Wi-Fi Direct keeps failing", 60, Text::Anchor::MiddleCenter, true);
    title->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -50}, {900, 100});
    Text* body = ui::Label(*card, "Message", "Restarting Wi-Fi often helps. Whatever is under way here stops.", 46,
                           Text::Anchor::MiddleCenter);
    body->color = style::kMutedInk;
    body->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -165}, {900, 220});
    GameObject* buttons = ui::Node(*card, "Buttons");
    buttons->rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 50}, {900, style::kButtonHeight});
    engine::Button* no =
        ui::TextButton(*buttons, "NotNowButton", "Not now", ui::ButtonStyle::Secondary, Screen<&WifiP2pUI::HideProblemPanel>());
    ui::Stretch(no->gameObject(), {0, 0}, {0.5f, 1}, 0, 0, 18, 0);
    engine::Button* yes =
        ui::TextButton(*buttons, "RestartWifiButton", "Restart Wi-Fi", ui::ButtonStyle::Primary, Screen<&WifiP2pUI::RestartWifi>());
    ui::Stretch(yes->gameObject(), {0.5f, 0}, {1, 1}, 18, 0, 0, 0);
}

}  // namespace

void BuildWifiScreen(SceneContext& ctx) {
    GameObject* panel = ui::Panel(*ctx.canvas, "WifiP2pUI", style::kBackground);
    BuildStart(*panel, "Wi-Fi Direct", "Play with someone nearby: one of you hosts the game, the other joins it.",
               Screen<&WifiP2pUI::StartHost>(), Screen<&WifiP2pUI::ShowDiscoveryPanel>());
    BuildHost(*panel);
    BuildScan(*panel);
    BuildClient(*panel);
    BuildProblem(*panel);
    // Last: Wi-Fi switching covers everything, the problem offer included.
    BuildInfo(*panel);
    panel->SetActive(false);

    // On the always-active canvas: the screen's deferred list updates keep running while
    // its panel is closed.
    auto* screen = ctx.canvas->AddComponent<WifiP2pUI>();
    screen->panel = panel;
    screen->buttonTemplate = engine::Prefab("DeviceButton", BuildDeviceButton);
    screen->textTemplate = engine::Prefab("DeviceName", BuildDeviceName);
}

}  // namespace quenlit
