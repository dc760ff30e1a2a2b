#include "core/GameController.h"
#include "engine/GameObject.h"
#include "engine/LayoutElement.h"
#include "engine/ScrollRect.h"
#include "engine/Toggle.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "platform/bluetooth/LocalBluetooth.h"
#include "platform/wifip2p/LocalWifiP2p.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/StackLayout.h"
#include "scene/UiKit.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "ui/BannerLift.h"
#include "ui/FeedbackUI.h"
#include "ui/InfoUI.h"
#include "ui/MainMenuUI.h"
#include "ui/SettingsUI.h"
#include "util/Config.h"

namespace quenlit {

namespace {

using engine::GameObject;
using engine::Text;

constexpr float kHeaderHeight = 200;
constexpr float kRowHeight = 116;

// Title and back button along the top edge; back does what the back key does.
void Header(GameObject& panel, const std::string& title) {
    GameObject* header = ui::BackHeader(panel, title);
    header->rectTransform().SetStretch({0, 1}, {1, 1});
    header->rectTransform().offsetMin = {0, -kHeaderHeight + 10};
}

void OpenFeedback() {
    if (FeedbackUI* f = FeedbackUI::Instance()) f->Show();
}

void BuildSettings(SceneContext& ctx) {
    GameObject* panel = ui::Panel(*ctx.canvas, "SettingsUI", style::kBackground);
    panel->AddComponent<BannerLift>();
    Header(*panel, "Settings");
    GameObject* rows = ui::Node(*panel, "Rows");
    // Between the header and the version line, which a turned small phone (1010 units
    // high) leaves 680 units apart: four rows, the two-line one and their gaps take 676.
    ui::Stretch(*rows, {0.5f, 0}, {0.5f, 1}, -410, 130, -410, kHeaderHeight);
    rows->AddComponent<StackLayout>()->spacing = 18;

    GameObject* soundRow = ui::Node(*rows, "SoundRow");
    soundRow->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {820, kRowHeight});
    ui::Fill(*soundRow, style::kPanel, engine::Image::Shape::RoundedRect, style::kButtonRadius)->raycastTarget = false;
    engine::Toggle* sound = ui::ToggleRow(*soundRow, "SoundToggle", "Sound");
    ui::Stretch(sound->gameObject(), {0, 0}, {0.5f, 1}, 30, 0, 10, 0);
    // Through the menu's switch, so the stored setting and the menu's icon follow.
    sound->onValueChanged.push_back([](bool on) {
        GameController* gc = GameController::Instance();
        MainMenuUI* menu = MainMenuUI::Instance();
        if (gc && menu && gc->sound() != on) menu->SwitchSound();
    });
    // Bluetooth and Wi-Fi Direct with games on other computers of this network; it takes
    // effect the next time their screen opens.
    engine::Toggle* lan = ui::ToggleRow(*soundRow, "LanToggle", "LAN play");
    ui::Stretch(lan->gameObject(), {0.5f, 0}, {1, 1}, 10, 0, 30, 0);
    lan->SetIsOn(Config::IsOn(Config::LAN), false);
    lan->onValueChanged.push_back([](bool on) {
        Config::Set(Config::LAN, on ? "on" : "off");
        platform::LocalBluetooth::SetLan(on);
        platform::LocalWifiP2p::SetLan(on);
    });

    // The radios of this computer's stand-ins, so a person can switch Bluetooth or Wi-Fi off
    // in the middle of a match, as on a phone.
    GameObject* radioRow = ui::Node(*rows, "RadioRow");
    radioRow->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {820, kRowHeight});
    ui::Fill(*radioRow, style::kPanel, engine::Image::Shape::RoundedRect, style::kButtonRadius)->raycastTarget = false;
    engine::Toggle* bluetooth = ui::ToggleRow(*radioRow, "BluetoothToggle", "Bluetooth");
    ui::Stretch(bluetooth->gameObject(), {0, 0}, {0.5f, 1}, 30, 0, 10, 0);
    bluetooth->SetIsOn(Config::IsOn(Config::BLUETOOTH_ADAPTER), false);
    bluetooth->onValueChanged.push_back([](bool on) { platform::LocalBluetooth::SetAdapterEnabled(on); });
    engine::Toggle* wifi = ui::ToggleRow(*radioRow, "WifiToggle", "Wi-Fi");
    ui::Stretch(wifi->gameObject(), {0.5f, 0}, {1, 1}, 10, 0, 30, 0);
    wifi->SetIsOn(Config::IsOn(Config::WIFI), false);
    wifi->onValueChanged.push_back([](bool on) { platform::LocalWifiP2p::SetWifiEnabled(on); });

    GameObject* usageRow = ui::Node(*rows, "UsageRow");
    usageRow->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {820, 140});
    ui::Fill(*usageRow, style::kPanel, engine::Image::Shape::RoundedRect, style::kButtonRadius)->raycastTarget = false;
    engine::Toggle* usage = ui::ToggleRow(*usageRow, "UsageStatisticsToggle", "Share usage statistics");
    ui::Stretch(usage->gameObject(), {0, 0}, {0.58f, 1}, 30, 0, 10, 0);
    usage->SetIsOn(Analytics::SharingUsageStatistics(), false);
    usage->onValueChanged.push_back([](bool on) { Analytics::SetSharingUsageStatistics(on); });
    // House adverts need the maker's server; off, none fills and the banner goes at once.
    engine::Toggle* adverts = ui::ToggleRow(*usageRow, "AdvertsToggle", "Adverts");
    ui::Stretch(adverts->gameObject(), {0.58f, 0}, {1, 1}, 10, 0, 20, 0);
    adverts->SetIsOn(Config::IsOn(Config::ADS), false);
    adverts->onValueChanged.push_back([](bool on) {
        Config::Set(Config::ADS, on ? "on" : "off");
        Ads::ReloadAds();
        if (on) Ads::ShowBanner();
    });

    // The last side's glow and the owners' initials: the board read without its colours.
    GameObject* marksRow = ui::Node(*rows, "MarksRow");
    marksRow->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {820, kRowHeight});
    ui::Fill(*marksRow, style::kPanel, engine::Image::Shape::RoundedRect, style::kButtonRadius)->raycastTarget = false;
    engine::Toggle* marks = ui::ToggleRow(*marksRow, "BoardMarksToggle", "Board marks");
    ui::Stretch(marks->gameObject(), {0, 0}, {1, 1}, 30, 0, 30, 0);
    marks->SetIsOn(Prefs::Load(PREF_BOARD_MARKS, PREF_BOARD_MARKS_DEFAULT), false);
    marks->onValueChanged.push_back([](bool on) {
        if (GameController* gc = GameController::Instance()) gc->SetBoardMarks(on);
    });

    // Help and feedback side by side: the rows fill the height a turned small phone has.
    GameObject* helpRow = ui::Node(*rows, "HelpRow");
    helpRow->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {820, kRowHeight});
    engine::Button* info = ui::TextButton(*helpRow, "InformationButton", "How to play", ui::ButtonStyle::Secondary, [] {
        if (InfoUI* i = InfoUI::Instance()) i->Show();
    });
    ui::Stretch(info->gameObject(), {0, 0}, {0.5f, 1}, 0, 0, 10, 0);
    engine::Button* feedback = ui::TextButton(*helpRow, "FeedbackButton", "Feedback", ui::ButtonStyle::Secondary, OpenFeedback);
    ui::Stretch(feedback->gameObject(), {0.5f, 0}, {1, 1}, 10, 0, 0, 0);

    engine::Platform& platform = ctx.world->platform();
    Text* version = ui::Label(*panel, "VersionText", platform.productName() + " " + platform.version(), 40, Text::Anchor::MiddleCenter);
    version->color = style::kMutedInk;
    version->gameObject().rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 50}, {900, 70});
    panel->SetActive(false);

    ctx.canvas->AddComponent<SettingsUI>()->panel = panel;
}

// One block of the information text, as tall as its lines in the text column (the
// column keeps one width on every screen, so the count holds).
void Block(GameObject& content, const std::string& name, const std::string& text, float size, bool heading) {
    constexpr std::size_t kCharsPerLine = 37;  // of 46-unit text across the column
    std::size_t lines = heading ? 1 : (text.size() + kCharsPerLine - 1) / kCharsPerLine;
    float height = heading ? 110 : static_cast<float>(lines) * 56 + 24;
    GameObject* block = content.AddChild(name);
    block->rectTransform().SetStretch({0, 1}, {1, 1});
    block->AddComponent<engine::LayoutElement>()->minHeight = height;
    Text* t = ui::Label(*block, "Text", text, size, Text::Anchor::UpperLeft, heading);
    t->color = heading ? style::kInk : style::kMutedInk;
    ui::Stretch(t->gameObject(), {0, 0}, {1, 1}, 50, 0, 50, heading ? 30 : 0);
}

void BuildInfo(SceneContext& ctx) {
    GameObject* panel = ui::Panel(*ctx.canvas, "InfoUI", style::kBackground);
    Header(*panel, "How to play");
    engine::ScrollRect* scroll = ui::ScrollView(*panel, "ScrollView");
    // The banner rule moves its lower edge; the upper one stays under the header.
    scroll->gameObject().rectTransform().offsetMax = {0, -kHeaderHeight};
    // Lines stay readable on wide screens: the text column keeps a phone's width.
    scroll->viewport->rectTransform().SetStretch({0.5f, 0}, {0.5f, 1}, -500, 0, -500, 0);
    scroll->spacing = 12;
    GameObject* content = scroll->content;

    engine::Platform& platform = ctx.world->platform();
    Block(*content, "Rules", "The game", 60, true);
    Block(*content, "Turns", "Players take turns drawing one line between two neighbouring dots, across or down.", 46, false);
    Block(*content, "Boxes",
          "Draw the fourth side of a box and the box is yours: you score a point and move again. Otherwise the turn passes to the other player.",
          46, false);
    Block(*content, "End", "When every box is claimed, the player holding more boxes wins. Equal counts are a draw.", 46, false);
    Block(*content, "TipsTitle", "Tips", 60, true);
    Block(*content, "ThirdSide", "Think twice before drawing the third side of a box: your opponent closes it and moves again.", 46, false);
    Block(*content, "Chains",
          "Near the end, chains of boxes decide the game. When you must open one, open the shortest, and leave your opponent the long ones "
          "last.",
          46, false);
    Block(*content, "SetupTitle", "Your game", 60, true);
    Block(*content, "Setup",
          "Play against the computer or pass the device to a friend. Pick a board from 2x2 to 15x15 boxes, who moves first and each "
          "player's colour; your choices are kept for next time.",
          46, false);
    Block(*content, "AboutTitle", "About", 60, true);
    Block(*content, "About", platform.productName() + " " + platform.version() + ". We would love to hear what you think.", 46, false);

    GameObject* feedbackRow = content->AddChild("FeedbackRow");
    feedbackRow->rectTransform().SetStretch({0, 1}, {1, 1});
    feedbackRow->AddComponent<engine::LayoutElement>()->minHeight = 220;
    engine::Button* feedback = ui::TextButton(*feedbackRow, "FeedbackButton", "Send feedback", ui::ButtonStyle::Primary, OpenFeedback);
    feedback->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -20}, {640, 150});
    panel->SetActive(false);

    ctx.canvas->AddComponent<InfoUI>()->panel = panel;
}

}  // namespace

void BuildInfoScreens(SceneContext& ctx) {
    BuildSettings(ctx);
    BuildInfo(ctx);
}

}  // namespace quenlit
