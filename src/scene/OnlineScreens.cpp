/*
 * Builds the online play screen and the dialog for an arriving invitation, both as panels on the
 * canvas that start switched off. The screen is put together from a header, a menu whose groups
 * have an upright and a turned position, and status panels that are hidden at first. Button
 * presses go through Screen or Dialog, which find the live component at that moment and call one
 * of its methods. That is why each component can be added after its buttons, when its panel is
 * complete.
 */
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "scene/ConnectionScreenKit.h"
#include "scene/IconArt.h"
#include "scene/OrientationLayout.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/StackLayout.h"
#include "scene/UiKit.h"
#include "ui/OnlineGameInvitationUI.h"
#include "ui/OnlineGameUI.h"

namespace quenlit {

namespace {

using engine::GameObject;
using engine::Text;

// Shared by the buttons and the groups that hold them, so a column and its contents keep the same
// width in both orientations.
constexpr float kColumnWidth = 760;
constexpr int kConnectingDots = 5;

// Turns a method of the screen into a button callback. The method is a template argument, so the
// lambda captures nothing, and a press while no screen exists does nothing.
template <void (OnlineGameUI::*Op)()>
std::function<void()> Screen() {
    return [] {
        if (OnlineGameUI* s = OnlineGameUI::Instance()) (s->*Op)();
    };
}

// The dialog's counterpart of Screen; it is separate because a member pointer's type names its
// class.
template <void (OnlineGameInvitationUI::*Op)()>
std::function<void()> Dialog() {
    return [] {
        if (OnlineGameInvitationUI* d = OnlineGameInvitationUI::Instance()) (d->*Op)();
    };
}

engine::Button* ColumnButton(GameObject& column, const std::string& name, const std::string& label, ui::ButtonStyle style,
                             std::function<void()> onClick) {
    engine::Button* b = ui::TextButton(column, name, label, style, std::move(onClick));
    // Gives the size and a centred position. The sign-in button hangs directly in the menu and
    // keeps that place, while the three game buttons are children of a StackLayout.
    b->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {kColumnWidth, 150});
    return b;
}

void BuildHeader(GameObject& panel) {
    GameObject* header = ui::Node(panel, "Header");
    header->rectTransform().SetStretch({0, 1}, {1, 1});
    // Both anchors lie on the top edge, so this offset alone gives the header its height of 190
    // units.
    header->rectTransform().offsetMin = {0, -190};
    engine::Button* back = ui::SpriteButton(*header, "BackButton", IconArt::Back(), connection_kit::Back);
    back->gameObject().rectTransform().SetAnchored({0, 0.5f}, {0, 0.5f}, {40, 0}, {130, 130});
    Text* title = ui::Label(*header, "Title", "Play online", 72, Text::Anchor::MiddleCenter, true);
    // The back button ends at 40 + 130 = 170, so an inset of 190 keeps the title clear of it. The
    // same inset on the right keeps the title centred on the screen.
    ui::Stretch(title->gameObject(), {0, 0}, {1, 1}, 190, 0, 190, 0);
}

// The options: sign-in alone while signed out; the games, then the progress screens and
// sign-out while signed in, side by side on a turned screen. The two lower groups rise
// above the banner (their panels' offsets), so only their contents are laid out here.
void BuildMenu(GameObject& panel) {
    using ui::At;
    auto* layout = panel.AddComponent<OrientationLayout>();
    GameObject* menu = ui::Node(panel, "MenuPanel");
    // Leaves the header's 190 units free at the top.
    ui::Stretch(*menu, {0, 0}, {1, 1}, 0, 0, 0, 190);

    ColumnButton(*menu, "SignInButton", "Sign in", ui::ButtonStyle::Primary, Screen<&OnlineGameUI::SignIn>());

    GameObject* middle = ui::Node(*menu, "MiddlePanel");
    GameObject* games = ui::Node(*middle, "Buttons");
    games->AddComponent<StackLayout>()->spacing = 36;
    ColumnButton(*games, "QuickGameButton", "Quick game", ui::ButtonStyle::Primary, Screen<&OnlineGameUI::QuickGame>());
    ColumnButton(*games, "InviteFriendsButton", "Invite friends", ui::ButtonStyle::Primary, Screen<&OnlineGameUI::InviteFriends>());
    ColumnButton(*games, "ShowInvitationsButton", "Invitations", ui::ButtonStyle::Secondary, Screen<&OnlineGameUI::ShowInvitations>());
    // Three buttons of 150 and two gaps of 36 come to 522, which fits the 530 given here; another
    // button needs a taller group. Turned, the columns are centred at a quarter and three quarters
    // of the width, so two columns of 760 stay apart from 1520 units upwards.
    layout->Add(games, At({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120}, {kColumnWidth, 530}), At({0.25f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {kColumnWidth, 530}));

    GameObject* bottom = ui::Node(*menu, "BottomPanel");
    GameObject* row = ui::ButtonPair(*bottom, "AchievementsButton", "Achievements", ui::ButtonStyle::Secondary, Screen<&OnlineGameUI::Achievements>(),
                                     "LeaderboardButton", "Leaderboards", ui::ButtonStyle::Secondary, Screen<&OnlineGameUI::Leaderboard>());
    // The two buttons share one row of 760, so their captions get a smaller type. The names must
    // match those given to ButtonPair just above, since the result of Find is used unchecked.
    for (const char* name : {"AchievementsButton", "LeaderboardButton"})
        if (auto* t = row->Find(name)->FindDeep("Text")->GetComponent<Text>()) t->fontSize = 42;
    // Upright, the row starts at 230, which is 20 above the top of the sign-out button (80 + 130 =
    // 210). Turned, the row's lower edge is at 90 - 75 = 15 and the button's upper edge at -90 +
    // 65 = -25, a gap of 40. Move the two together.
    layout->Add(row, At({0.5f, 0}, {0.5f, 0}, {0, 230}, {kColumnWidth, 150}), At({0.75f, 0.5f}, {0.5f, 0.5f}, {0, 90}, {kColumnWidth, 150}));

    engine::Button* signOut = ui::TextButton(*bottom, "SignOutButton", "Sign out", ui::ButtonStyle::Flat, Screen<&OnlineGameUI::SignOut>());
    layout->Add(&signOut->gameObject(), At({0.5f, 0}, {0.5f, 0}, {0, 80}, {420, 130}), At({0.75f, 0.5f}, {0.5f, 0.5f}, {0, -90}, {420, 130}));
}

void BuildStatus(GameObject& panel) {
    GameObject* info = ui::Node(panel, "InfoPanel");
    Text* text = ui::Label(*info, "Text", "", 58, Text::Anchor::MiddleCenter);
    text->color = style::kMutedInk;
    text->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 140}, {960, 140});
    info->SetActive(false);

    GameObject* connecting = ui::Node(panel, "ConnectingPanel");
    GameObject* dots = ui::Node(*connecting, "Dots");
    constexpr float kGap = 90;
    dots->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20}, {kGap * kConnectingDots, 60});
    for (int i = 0; i < kConnectingDots; ++i) {
        GameObject* dot = ui::Node(*dots, "Dot");
        // Centres the dots around zero: five of them land at -180, -90, 0, 90 and 180. Dividing by
        // 2.0f keeps the half step an even count would need, such as 1.5 for four dots.
        const float x = (static_cast<float>(i) - (kConnectingDots - 1) / 2.0f) * kGap;
        dot->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0}, {44, 44});
        ui::Fill(*dot, style::kButton, engine::Image::Shape::Circle)->raycastTarget = false;
        // Every dot is off by itself as well, so switching the panel on shows no dots until they
        // are switched on too.
        dot->SetActive(false);
    }
    connecting->SetActive(false);

    // Over the screen while a client waits for the room's host.
    GameObject* client = ui::Panel(panel, "ClientInfoPanel", style::kDialogShade);
    GameObject* card = ui::Card(*client, "Card", {0.5f, 0.5f}, {0, 0}, {960, 420});
    ui::Fill(*card, engine::Color::White(), engine::Image::Shape::RoundedRect, style::kCardRadius);
    Text* title = ui::Label(*card, "Title", "Joined the game", 60, Text::Anchor::MiddleCenter, true);
    // Offsets count down from the card's top edge: the title takes 50 to 150 and the text below it
    // 180 to 340, inside a card of 420.
    title->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -50}, {880, 100});
    Text* body = ui::Label(*card, "Text", "Waiting for the host to start the match...", 46, Text::Anchor::MiddleCenter);
    body->color = style::kMutedInk;
    body->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -180}, {880, 160});
    client->SetActive(false);
}

}  // namespace

void BuildOnlineScreen(SceneContext& ctx) {
    GameObject* panel = ui::Panel(*ctx.canvas, "OnlineGameUI", style::kBackground);
    BuildHeader(*panel);
    BuildMenu(*panel);
    BuildStatus(*panel);
    panel->SetActive(false);
    // On the always-active canvas: sign-in changes reach the menu while the screen is closed.
    ctx.canvas->AddComponent<OnlineGameUI>()->panel = panel;
}

void BuildOnlineInvitationDialog(SceneContext& ctx) {
    GameObject* panel = ui::Panel(*ctx.canvas, "OnlineGameInvitationUI", style::kDialogShade);
    GameObject* card = ui::Card(*panel, "Dialog", {0.5f, 0.5f}, {0, 0}, {980, 560});
    ui::Fill(*card, engine::Color::White(), engine::Image::Shape::RoundedRect, style::kCardRadius);
    Text* title = ui::Label(*card, "Title", "Play online", 64, Text::Anchor::MiddleCenter, true);
    title->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -50}, {900, 100});
    Text* text = ui::Label(*card, "Text", "", 50, Text::Anchor::MiddleCenter);
    // Empty until an invitation fills it. It takes 165 to 325 from the top, below the title's 50
    // to 150, while the buttons are placed from the bottom edge.
    text->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -165}, {900, 160});
    GameObject* buttons = ui::ButtonPair(*card, "DeclineButton", "Decline", ui::ButtonStyle::Secondary, Dialog<&OnlineGameInvitationUI::DeclineInvitation>(),
                                         "AcceptButton", "Accept", ui::ButtonStyle::Primary, Dialog<&OnlineGameInvitationUI::AcceptInvitation>());
    buttons->rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 50}, {900, style::kButtonHeight});
    panel->SetActive(false);
    // On the canvas and not on the panel, so the component stays active while the dialog is hidden
    // and can open it when an invitation arrives.
    ctx.canvas->AddComponent<OnlineGameInvitationUI>()->panel = panel;
}

}  // namespace quenlit
