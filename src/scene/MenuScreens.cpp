#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "scene/IconArt.h"
#include "scene/OrientationLayout.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/StackLayout.h"
#include "scene/UiKit.h"
#include "ui/MainMenuUI.h"

namespace quenlit {

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Text;
using engine::Vec2;

using ui::At;

// Five mode buttons of 130 with gaps of 24, and where that block ends upright: above the
// icon row (40 + 230) and a gap.
constexpr float kButtonHeight = 130, kButtonGap = 24;
constexpr float kButtonsHeight = 5 * kButtonHeight + 4 * kButtonGap;
constexpr float kUprightButtonsTop = 300 + kButtonsHeight;
// Turned: the centres of the title's column and the buttons'.
constexpr float kTurnedLeft = 0.255f, kTurnedRight = 0.755f;

// Calls a menu operation if the menu exists (buttons outlive nothing, but tests may
// build a scene piece by piece).
template <void (MainMenuUI::*Op)()>
std::function<void()> Menu() {
    return [] {
        if (MainMenuUI* m = MainMenuUI::Instance()) (m->*Op)();
    };
}

// A few dots with drawn sides and two claimed boxes: what the game is, at a glance.
void BuildLogo(GameObject& parent) {
    GameObject* logo = ui::Node(parent, "Logo");
    logo->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 160}, {330, 240});
    constexpr float s = 110, dot = 26, line = 14;
    auto at = [&](float col, float row) { return Vec2{col * s - 1.5f * s, row * s - s}; };
    struct Box {
        int col, row;
        engine::Color color;
    };
    for (Box b : {Box{0, 1, {0, 0.792f, 1, 0.9f}}, Box{2, 0, {1, 0.243f, 0.243f, 0.9f}}}) {
        GameObject* box = ui::Node(*logo, "Box");
        Vec2 c = at(static_cast<float>(b.col) + 0.5f, static_cast<float>(b.row) + 0.5f);
        box->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, c, {s - 22, s - 22});
        ui::Fill(*box, b.color, engine::Image::Shape::RoundedRect, 14)->raycastTarget = false;
    }
    // Sides as (column, row) of their start and whether they run across.
    struct Line {
        int col, row;
        bool across;
    };
    for (Line l : {Line{0, 1, true}, Line{0, 2, true}, Line{0, 1, false}, Line{1, 1, false}, Line{2, 0, true}, Line{2, 1, true},
                   Line{2, 0, false}, Line{3, 0, false}, Line{1, 0, true}, Line{1, 2, true}}) {
        GameObject* side = ui::Node(*logo, "Side");
        Vec2 a = at(static_cast<float>(l.col), static_cast<float>(l.row));
        Vec2 c = l.across ? Vec2{a.x + s / 2, a.y} : Vec2{a.x, a.y + s / 2};
        Vec2 size = l.across ? Vec2{s, line} : Vec2{line, s};
        side->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, c, size);
        ui::Fill(*side, style::kDot, engine::Image::Shape::RoundedRect, line / 2)->raycastTarget = false;
    }
    for (int row = 0; row <= 2; ++row)
        for (int col = 0; col <= 3; ++col) {
            GameObject* d = ui::Node(*logo, "Dot");
            d->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, at(static_cast<float>(col), static_cast<float>(row)), {dot, dot});
            ui::Fill(*d, style::kDot, engine::Image::Shape::Circle)->raycastTarget = false;
        }
}

// A round icon button with its caption underneath, as one cell of the bottom row.
engine::Button* IconCell(GameObject& row, const std::string& name, const std::string& caption, engine::PixelImageRef sprite,
                         std::function<void()> onClick) {
    GameObject* cell = ui::Node(row, name + "Cell");
    // Narrower than its caption: four cells fit the left column of a turned 4:3 screen.
    cell->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {195, 230});
    engine::Button* b = ui::SpriteButton(*cell, name, std::move(sprite), std::move(onClick));
    b->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, 0}, {150, 150});
    Text* label = ui::Label(*cell, "Caption", caption, 34, Text::Anchor::MiddleCenter);
    label->color = style::kMutedInk;
    label->gameObject().rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 0}, {230, 64});
    return b;
}

}  // namespace

void BuildMenuScreens(SceneContext& ctx) {
    // The first screen: the only panel that starts switched on.
    GameObject* panel = ui::Panel(*ctx.canvas, "MainMenuUI", style::kBackground);
    auto* layout = panel->AddComponent<OrientationLayout>();

    GameObject* title = ui::Node(*panel, "TitlePanel");
    BuildLogo(*title);
    // Logo, name and tagline as one block of 520 units around the middle of the title's
    // space.
    Text* name = ui::Label(*title, "Title", "Quenlit", 168, Text::Anchor::MiddleCenter, true);
    name->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {760, 200});
    Text* tagline = ui::Label(*title, "Tagline", "Dots and boxes", 54, Text::Anchor::MiddleCenter);
    tagline->color = style::kMutedInk;
    tagline->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, -200}, {760, 80});
    // Upright, the title has the height the buttons and the icon row leave above them (a
    // small phone's canvas is 1738 units high, a tablet's 2248); turned, it stands over
    // the icon row in the left half, the buttons in the right. The turned columns fit a
    // canvas of 1640 units across (a 4:3 screen held sideways).
    engine::RectTransform titleUpright;
    titleUpright.SetStretch({0, 0}, {1, 1}, 0, kUprightButtonsTop, 0, 0);
    layout->Add(title, titleUpright, At({kTurnedLeft, 0.5f}, {0.5f, 0.5f}, {0, 130}, {760, 560}));

    // The games-service sign-in: offered when achievements or leaderboards ask for it.
    GameObject* top = ui::Node(*panel, "TopPanel");
    GameObject* signIn = ui::Node(*top, "SignInButton");
    signIn->rectTransform().SetAnchored({1, 1}, {1, 1}, {-40, -40}, {300, 130});
    ui::Fill(*signIn, style::kSecondary, engine::Image::Shape::RoundedRect, style::kButtonRadius);
    signIn->AddComponent<engine::Button>()->AddListener(Menu<&MainMenuUI::OnlineGameSignIn>());
    GameObject* signInImage = ui::Node(*signIn, "Image");
    ui::Fill(*signInImage, engine::Color::Clear())->raycastTarget = false;
    ui::Label(*signInImage, "Text", "Sign in", 46, Text::Anchor::MiddleCenter, true);
    GameObject* signing = ui::ProgressMark(*signIn, "SigningImage");
    signing->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    signing->SetActive(false);
    signIn->SetActive(false);

    // The game modes.
    GameObject* menu = ui::Node(*panel, "MenuPanel");
    GameObject* buttons = ui::Node(*menu, "Buttons");
    buttons->AddComponent<StackLayout>()->spacing = kButtonGap;
    struct Mode {
        const char* name;
        const char* label;
        ui::ButtonStyle style;
        std::function<void()> onClick;
    };
    // Offered first, only while a one-device game is saved (MainMenuUI::Show).
    for (Mode m : {Mode{"ContinueButton", "Continue", ui::ButtonStyle::Primary, Menu<&MainMenuUI::Continue>()},
                   Mode{"SingleplayerButton", "Play on this device", ui::ButtonStyle::Primary, Menu<&MainMenuUI::Singleplayer>()},
                   Mode{"OnlineGameButton", "Play online", ui::ButtonStyle::Primary, Menu<&MainMenuUI::OnlineGame>()},
                   Mode{"BluetoothButton", "Play over Bluetooth", ui::ButtonStyle::Primary, Menu<&MainMenuUI::BluetoothGame>()},
                   Mode{"WifiButton", "Play over Wi-Fi Direct", ui::ButtonStyle::Primary, Menu<&MainMenuUI::WifiGame>()},
                   Mode{"SettingsButton", "Settings", ui::ButtonStyle::Secondary, Menu<&MainMenuUI::Settings>()}}) {
        engine::Button* b = ui::TextButton(*buttons, m.name, m.label, m.style, m.onClick);
        b->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {760, kButtonHeight});
    }
    buttons->Find("ContinueButton")->SetActive(false);
    // Room for all five modes. Upright the block stands on the icon row, so the menu's own
    // lift of its upper edge (portrait) never pushes it into the title.
    layout->Add(buttons, At({0.5f, 0}, {0.5f, 0}, {0, kUprightButtonsTop - kButtonsHeight}, {760, kButtonsHeight}),
                At({kTurnedRight, 0.5f}, {0.5f, 0.5f}, {0, -50}, {760, kButtonsHeight}));

    GameObject* bottom = ui::Node(*panel, "BottomPanel");
    GameObject* row = ui::Node(*bottom, "IconRow");
    auto* rowLayout = row->AddComponent<StackLayout>();
    rowLayout->horizontal = true;
    rowLayout->spacing = 8;
    IconCell(*row, "SoundButton", "Sound", IconArt::SoundOn(), Menu<&MainMenuUI::SwitchSound>());
    IconCell(*row, "MoreGamesButton", "More games", IconArt::MoreGames(), Menu<&MainMenuUI::MoreGames>());
    IconCell(*row, "ShareButton", "Share", IconArt::Share(), Menu<&MainMenuUI::AndroidShare>());
    IconCell(*row, "RateButton", "Rate", IconArt::Star(), Menu<&MainMenuUI::Rate>());
    IconCell(*row, "AchievementsButton", "Awards", IconArt::Star(), Menu<&MainMenuUI::Achievements>())->gameObject().parent()->SetActive(false);
    IconCell(*row, "LeaderboardButton", "Scores", IconArt::MoreGames(), Menu<&MainMenuUI::Leaderboard>())->gameObject().parent()->SetActive(false);
    layout->Add(row, At({0.5f, 0}, {0.5f, 0}, {0, 40}, {1000, 230}), At({kTurnedLeft, 0.5f}, {0.5f, 0.5f}, {0, -295}, {1000, 230}));

    ui::Node(*panel, "FBPanel");

    auto* screen = ctx.canvas->AddComponent<MainMenuUI>();
    screen->panel = panel;
    screen->mSoundSprite = {IconArt::SoundOn(), IconArt::SoundOff()};
}

}  // namespace quenlit
