/*
 * Builds the games service's client and the panels of its six screens. Each builder adds a screen
 * component to the canvas, has ScreenCard make its switched-off panel, fills the card and, where
 * the screen has a list, sets the template for its rows. The components sit on the canvas rather
 * than on their panels, so switching a panel off leaves its screen active. Buttons hold a bare
 * pointer to their screen and call it when clicked. The object names are a contract: code outside
 * the builders finds buttons and fields by them.
 */
#include "engine/GameObject.h"
#include "engine/InputField.h"
#include "engine/LayoutElement.h"
#include "engine/ScrollRect.h"
#include "engine/Widgets.h"
#include "platform/gamesservice/AchievementsScreen.h"
#include "platform/gamesservice/GamesServiceClient.h"
#include "platform/gamesservice/InboxScreen.h"
#include "platform/gamesservice/InviteScreen.h"
#include "platform/gamesservice/LeaderboardsScreen.h"
#include "platform/gamesservice/SignInScreen.h"
#include "platform/gamesservice/WaitingRoomScreen.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/StackLayout.h"
#include "scene/UiKit.h"
#include "util/Config.h"
#include "util/Rotate.h"

namespace quenlit {

namespace {

using engine::GameObject;
using engine::Text;
using platform::ServiceScreen;

constexpr float kCardWidth = 980;  // fits the narrowest canvas (a small phone upright)
// Height of the strip for title and close button. Content is placed from its lower edge, so
// changing this moves everything below it.
constexpr float kHeader = 150;
// Side margin inside the card; a line across the full width is 980 - 2 * 40 = 900 units wide.
constexpr float kInset = 40;
constexpr engine::Color kErrorInk{0.78f, 0.16f, 0.16f, 1};

// The screen as a card over a shade: stretched to the canvas height with a margin, or of
// a fixed height when `height` is given. The title and the close button run along its top.
GameObject* ScreenCard(GameObject& canvas, const std::string& name, const std::string& title, float height, ServiceScreen* screen) {
    GameObject* panel = ui::Panel(canvas, name, style::kDialogShade);
    GameObject* card = ui::Node(*panel, "Card");
    // A height of 0 picks the stretched form. Its two anchors share x = 0.5, so the negative side
    // insets push the edges 490 units out each way, which gives the 980 width.
    if (height > 0)
        card->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {kCardWidth, height});
    else
        ui::Stretch(*card, {0.5f, 0}, {0.5f, 1}, -kCardWidth / 2, 60, -kCardWidth / 2, 60);
    // Opaque, so the game under it does not show through the lists.
    ui::Fill(*card, engine::Color::White(), engine::Image::Shape::RoundedRect, style::kCardRadius);
    Text* t = ui::Label(*card, "Title", title, 60, Text::Anchor::MiddleLeft, true);
    // The title box ends at 50 + 740 = 790 and the close button starts at 980 - 30 - 120 = 830, so
    // a long title stays clear of it.
    t->gameObject().rectTransform().SetAnchored({0, 1}, {0, 1}, {50, -20}, {kCardWidth - 240, kHeader - 30});
    engine::Button* close = ui::IconButton(*card, "CloseButton", "\xC3\x97", [screen] { screen->Close(); });
    close->gameObject().rectTransform().SetAnchored({1, 1}, {1, 1}, {-30, -25}, {120, 120});
    // The screen gets the whole panel, shade included, not just the card, so switching the panel
    // hides both. It starts off, and the builders fill the card while it is hidden.
    screen->panel = panel;
    panel->SetActive(false);
    return card;
}

// Makes the line hidden and empty and leaves its placing to the caller, since each screen has a
// different gap for it.
Text* ErrorLine(GameObject& parent) {
    Text* t = ui::Label(parent, "ErrorText", "", 40, Text::Anchor::MiddleCenter);
    t->color = kErrorInk;
    t->richText = false;  // the service's words, shown as they are
    t->gameObject().SetActive(false);
    return t;
}

// A list filling the card below `top` units from its upper edge, down to `bottom`, with a
// hint over it while it is empty.
engine::ScrollRect* List(GameObject& card, const std::string& name, float top, float bottom) {
    engine::ScrollRect* scroll = ui::ScrollView(card, name);
    // The offsets are counted from the card's own edges, so `top` has to include the header as
    // well as whatever stands above the list.
    ui::Stretch(scroll->gameObject(), {0, 0}, {1, 1}, kInset, bottom, kInset, top);
    scroll->spacing = 16;
    Text* empty = ui::Label(card, "EmptyText", "", 44, Text::Anchor::MiddleCenter);
    empty->color = style::kMutedInk;
    // The same box as the list, so the hint is centred in the area the rows would fill.
    ui::Stretch(empty->gameObject(), {0, 0}, {1, 1}, kInset, bottom, kInset, top);
    empty->gameObject().SetActive(false);
    return scroll;
}

// A list row of a given height, with a soft background.
void RowBase(GameObject& row, float height) {
    // Both anchors lie on the parent's top edge, so the row takes the parent's width and
    // offsetMin.y = -height alone sets how far down it reaches.
    row.rectTransform().SetStretch({0, 1}, {1, 1});
    engine::SetY(row.rectTransform().offsetMin, -height);
    // Tells the list's layout the same height; the two values must agree or rows would overlap or
    // leave gaps.
    row.AddComponent<engine::LayoutElement>()->minHeight = height;
    // The background is only decoration and should not catch the pointer in place of the list or
    // the row's buttons.
    ui::Fill(row, style::kSecondary, engine::Image::Shape::RoundedRect, 28)->raycastTarget = false;
}

// A name from the service: plain text, cut at its box.
Text* NameText(GameObject& parent, const std::string& name, float size, bool bold) {
    // `name` is the object's name, by which the text is found later, not the words shown; those
    // start empty.
    Text* t = ui::Label(parent, name, "", size, Text::Anchor::MiddleLeft, bold);
    t->richText = false;
    return t;
}

// `right` is the distance from the row's right edge to the button's: 250 with a width of 220
// covers 250 to 470 units from that edge. No click action is given here, as the template does not
// know its entry.
engine::Button* RowButton(GameObject& row, const std::string& name, const std::string& label, ui::ButtonStyle style, float right, float width) {
    engine::Button* b = ui::TextButton(row, name, label, style);
    b->gameObject().rectTransform().SetAnchored({1, 0.5f}, {1, 0.5f}, {-right, 0}, {width, 110});
    // Relies on TextButton making a child called "Text"; the lookup itself is not checked for
    // null.
    if (Text* t = b->gameObject().FindDeep("Text")->GetComponent<Text>()) t->fontSize = 44;
    return b;
}

void BuildSignIn(SceneContext& ctx) {
    auto* signIn = ctx.canvas->AddComponent<platform::SignInScreen>();
    GameObject* card = ScreenCard(*ctx.canvas, "GamesServiceSignIn", "Sign in", 900, signIn);
    GameObject* column = ui::Node(*card, "Column");
    ui::Stretch(*column, {0, 0}, {1, 1}, kInset + 20, 40, kInset + 20, kHeader);
    column->AddComponent<StackLayout>()->spacing = 24;
    // 980 - 2 * 60 = 860, the width left between the column's side margins.
    const float width = kCardWidth - 2 * (kInset + 20);
    Text* hint = ui::Label(*column, "HintText", "Play online, collect achievements and climb the leaderboards.", 40, Text::Anchor::MiddleLeft);
    hint->color = style::kMutedInk;
    // The column's children share the same centre anchor and zero position; StackLayout is left to
    // set them apart, so only their sizes matter here.
    hint->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {width, 110});
    engine::InputField* name = ui::TextInput(*column, "NameInputField", "Your name");
    name->characterLimit = 32;
    name->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {width, 130});
    engine::InputField* password = ui::TextInput(*column, "PasswordInputField", "Password");
    password->contentType = engine::InputField::ContentType::Password;
    password->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {width, 130});
    ErrorLine(*column)->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {width, 80});
    GameObject* buttons = ui::Node(*column, "Buttons");
    buttons->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {width, style::kButtonHeight});
    engine::Button* create = ui::TextButton(*buttons, "CreateAccountButton", "Create account", ui::ButtonStyle::Secondary, [signIn] { signIn->CreateAccount(); });
    // Each button takes half of the 860 and gives up 14 at the middle, so both are 416 wide with
    // 28 between them.
    ui::Stretch(create->gameObject(), {0, 0}, {0.5f, 1}, 0, 0, 14, 0);
    engine::Button* go = ui::TextButton(*buttons, "SignInButton", "Sign in", ui::ButtonStyle::Primary, [signIn] { signIn->SignIn(); });
    ui::Stretch(go->gameObject(), {0.5f, 0}, {1, 1}, 14, 0, 0, 0);
    // Beside the title while the service is asked.
    GameObject* busy = ui::ProgressMark(*card, "BusyMark");
    // Covers 170 to 250 units from the card's right edge, 20 clear of the close button, which ends
    // at 150.
    busy->rectTransform().SetAnchored({1, 1}, {1, 1}, {-170, -45}, {80, 80});
    busy->AddComponent<Rotate>();
    busy->SetActive(false);
}

void BuildInvite(SceneContext& ctx) {
    auto* invite = ctx.canvas->AddComponent<platform::InviteScreen>();
    GameObject* card = ScreenCard(*ctx.canvas, "GamesServiceInvite", "Invite a friend", 0, invite);
    engine::InputField* field = ui::TextInput(*card, "FriendNameInputField", "Add a friend by name");
    // The same limit as the name field of the sign-in screen, so a name that fits there can be
    // typed here.
    field->characterLimit = 32;
    // The right inset of 300 leaves room for the Add button, which takes 240 plus the 40 margin,
    // and a gap of 20.
    ui::Stretch(field->gameObject(), {0, 1}, {1, 1}, kInset, 0, kInset + 260, kHeader + 10);
    // Stretch has put both edges in relation to the card's top, so the lower one is set
    // afterwards: from 160 down to 290, the same 130 as the Add button. Before Stretch it would be
    // overwritten.
    engine::SetY(field->gameObject().rectTransform().offsetMin, -kHeader - 140);
    engine::Button* add = ui::TextButton(*card, "AddFriendButton", "Add", ui::ButtonStyle::Primary, [invite] { invite->AddFriend(); });
    add->gameObject().rectTransform().SetAnchored({1, 1}, {1, 1}, {-kInset, -kHeader - 10}, {240, 130});
    Text* error = ErrorLine(*card);
    // Going down from the card's top, the error takes 300 to 380, the "Friends" title 380 to 460,
    // and the list starts at 470. The error has its own space, so nothing moves when it appears.
    error->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -kHeader - 150}, {kCardWidth - 2 * kInset, 80});
    Text* friends = ui::Label(*card, "FriendsTitle", "Friends", 44, Text::Anchor::MiddleLeft, true);
    friends->gameObject().rectTransform().SetAnchored({0, 1}, {0, 1}, {kInset + 10, -kHeader - 230}, {600, 80});
    List(*card, "FriendsList", kHeader + 320, 40);
    invite->rowTemplate = engine::Prefab("FriendRow", [](GameObject& row) {
        RowBase(row, 140);
        Text* name = NameText(row, "Name", 46, true);
        // The name stops 300 from the right; the button covers 20 to 260, which leaves 40 between
        // them.
        ui::Stretch(name->gameObject(), {0, 0}, {1, 1}, 40, 0, 300, 0);
        RowButton(row, "InviteButton", "Invite", ui::ButtonStyle::Primary, 20, 240);
    });
}

void BuildInbox(SceneContext& ctx) {
    auto* inbox = ctx.canvas->AddComponent<platform::InboxScreen>();
    GameObject* card = ScreenCard(*ctx.canvas, "GamesServiceInbox", "Invitations", 0, inbox);
    Text* error = ErrorLine(*card);
    error->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -kHeader}, {kCardWidth - 2 * kInset, 80});
    // The error line ends at 150 + 80 = 230, and the list starts 10 below it.
    List(*card, "InvitationsList", kHeader + 90, 40);
    inbox->rowTemplate = engine::Prefab("InvitationRow", [](GameObject& row) {
        RowBase(row, 170);
        Text* name = NameText(row, "Name", 46, true);
        // The row is split at half its height, name above and hint below. Both stop 500 from the
        // right because the two buttons reach to 470.
        ui::Stretch(name->gameObject(), {0, 0.5f}, {1, 1}, 40, 0, 500, 10);
        Text* hint = ui::Label(row, "Hint", "invites you to a game", 36, Text::Anchor::MiddleLeft);
        hint->color = style::kMutedInk;
        ui::Stretch(hint->gameObject(), {0, 0}, {1, 0.5f}, 40, 10, 500, 0);
        RowButton(row, "AcceptButton", "Accept", ui::ButtonStyle::Primary, 20, 220);
        RowButton(row, "DeclineButton", "Decline", ui::ButtonStyle::Flat, 250, 220);
    });
}

void BuildWaitingRoom(SceneContext& ctx) {
    auto* waiting = ctx.canvas->AddComponent<platform::WaitingRoomScreen>();
    GameObject* card = ScreenCard(*ctx.canvas, "GamesServiceWaitingRoom", "Waiting room", 0, waiting);
    Text* status = ui::Label(*card, "StatusText", "Waiting for another player...", 44, Text::Anchor::MiddleLeft);
    status->color = style::kMutedInk;
    // Starts 130 further in than the margin to leave room for the turning mark, which covers 10 to
    // 110 of that space.
    status->gameObject().rectTransform().SetAnchored({0, 1}, {0, 1}, {kInset + 130, -kHeader}, {kCardWidth - 2 * kInset - 130, 110});
    GameObject* mark = ui::ProgressMark(*card, "ProgressMark");
    mark->rectTransform().SetAnchored({0, 1}, {0, 1}, {kInset + 10, -kHeader - 5}, {100, 100});
    mark->AddComponent<Rotate>();
    // The bottom inset is the Cancel button's height plus its 40 margin and a gap of 20, so the
    // last row does not slide under the button.
    List(*card, "PlayersList", kHeader + 130, 60 + style::kButtonHeight);
    // Does the same as the close button in the header: both call Close on the screen.
    engine::Button* cancel = ui::TextButton(*card, "CancelButton", "Cancel", ui::ButtonStyle::Secondary, [waiting] { waiting->Close(); });
    cancel->gameObject().rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 40}, {kCardWidth - 2 * kInset, style::kButtonHeight});
    waiting->rowTemplate = engine::Prefab("PlayerRow", [](GameObject& row) {
        RowBase(row, 120);
        Text* name = NameText(row, "Name", 46, true);
        ui::Stretch(name->gameObject(), {0, 0}, {1, 1}, 40, 0, 240, 0);
        Text* state = ui::Label(row, "State", "", 40, Text::Anchor::MiddleRight);
        state->color = style::kMutedInk;
        // With both anchors on the right edge, the left inset is negative: the text runs from 220
        // to 40 units from that edge, 20 clear of the name.
        ui::Stretch(state->gameObject(), {1, 0}, {1, 1}, -220, 0, 40, 0);
    });
}

void BuildAchievements(SceneContext& ctx) {
    auto* achievements = ctx.canvas->AddComponent<platform::AchievementsScreen>();
    GameObject* card = ScreenCard(*ctx.canvas, "GamesServiceAchievements", "Achievements", 0, achievements);
    Text* error = ErrorLine(*card);
    error->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -kHeader}, {kCardWidth - 2 * kInset, 80});
    List(*card, "AchievementsList", kHeader + 90, 40);
    achievements->rowTemplate = engine::Prefab("AchievementRow", [](GameObject& row) {
        RowBase(row, 230);
        GameObject* badge = ui::Node(row, "Badge");
        // The badge ends at 30 + 110 = 140; the texts and the bar start at 170, so they line up
        // beside it.
        badge->rectTransform().SetAnchored({0, 0.5f}, {0, 0.5f}, {30, 0}, {110, 110});
        ui::Fill(*badge, style::kTrack, engine::Image::Shape::Circle)->raycastTarget = false;
        GameObject* unlocked = ui::Node(*badge, "UnlockedMark");
        // Gets no rect here and keeps the one ui::Node gives it. It is a child of the badge, over
        // the grey circle, so switching it on is enough to change the look.
        ui::Fill(*unlocked, style::kButton, engine::Image::Shape::Circle)->raycastTarget = false;
        ui::Label(*unlocked, "Check", "\xE2\x9C\x93", 64, Text::Anchor::MiddleCenter, true)->color = engine::Color::White();
        unlocked->SetActive(false);
        Text* name = NameText(row, "Name", 46, true);
        ui::Stretch(name->gameObject(), {0, 1}, {1, 1}, 170, 0, 30, 20);
        // The texts hang from the row's top edge: the name from 20 to 80, the description from 90
        // to 145.
        engine::SetY(name->gameObject().rectTransform().offsetMin, -80);
        Text* description = NameText(row, "Description", 36, false);
        description->color = style::kMutedInk;
        ui::Stretch(description->gameObject(), {0, 1}, {1, 1}, 170, 0, 30, 90);
        engine::SetY(description->gameObject().rectTransform().offsetMin, -145);
        GameObject* bar = ui::Node(row, "Progress");
        ui::Stretch(*bar, {0, 0}, {1, 0}, 170, 30, 250, 0);
        // The bar hangs on the row's bottom edge instead, from 30 to 54 units above it, so it is
        // 24 high.
        engine::SetY(bar->rectTransform().offsetMax, 54);
        ui::Fill(*bar, style::kTrack, engine::Image::Shape::RoundedRect, 12)->raycastTarget = false;
        GameObject* fill = ui::Node(*bar, "Fill");
        ui::Fill(*fill, style::kButton, engine::Image::Shape::RoundedRect, 12)->raycastTarget = false;
        // The right anchor is the filled share of the bar: 0 is empty, and 0.5 would reach the
        // middle. Working in shares keeps it right at whatever width the bar has.
        engine::SetX(fill->rectTransform().anchorMax, 0);
        Text* progress = ui::Label(row, "ProgressText", "", 36, Text::Anchor::MiddleRight);
        progress->color = style::kMutedInk;
        ui::Stretch(progress->gameObject(), {1, 0}, {1, 0}, -220, 20, 30, 0);
        // From 20 to 64 above the bottom edge, centred on 42 like the bar beside it. The bar stops
        // 250 from the right and this text starts at 220.
        engine::SetY(progress->gameObject().rectTransform().offsetMax, 64);
    });
}

// A tab: a flat button with an underline shown while it is the chosen one.
void Tab(GameObject& parent, const std::string& name, const std::string& label, float from, float to, std::function<void()> onClick) {
    engine::Button* b = ui::TextButton(parent, name, label, ui::ButtonStyle::Flat, std::move(onClick));
    // `from` and `to` are shares of the parent's width: 0 to 0.5 of 900 is 450, less 10 on each
    // side, so a tab is 430 wide.
    ui::Stretch(b->gameObject(), {from, 0}, {to, 1}, 10, 0, 10, 0);
    // Replaces the label colour that the flat style brings, so an unchosen tab still reads as
    // ordinary text.
    if (Text* t = b->gameObject().FindDeep("Text")->GetComponent<Text>()) t->color = style::kInk;
    GameObject* line = ui::Node(b->gameObject(), "Selected");
    ui::Stretch(*line, {0.1f, 0}, {0.9f, 0}, 0, 0, 0, 0);
    // Lifts the upper edge to 10 units, as Stretch left the line with no height on the tab's lower
    // edge. It spans the middle 80 percent, 344 of 430 units.
    engine::SetY(line->rectTransform().offsetMax, 10);
    ui::Fill(*line, style::kButton, engine::Image::Shape::RoundedRect, 5)->raycastTarget = false;
}

void BuildLeaderboards(SceneContext& ctx) {
    auto* boards = ctx.canvas->AddComponent<platform::LeaderboardsScreen>();
    GameObject* card = ScreenCard(*ctx.canvas, "GamesServiceLeaderboards", "Leaderboards", 0, boards);
    GameObject* picker = ui::Node(*card, "Picker");
    picker->rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -kHeader}, {kCardWidth - 2 * kInset, 120});
    engine::Button* previous = ui::IconButton(*picker, "PreviousButton", "\xE2\x97\x80", [boards] { boards->Previous(); });
    previous->gameObject().rectTransform().SetAnchored({0, 0.5f}, {0, 0.5f}, {0, 0}, {120, 120});
    engine::Button* next = ui::IconButton(*picker, "NextButton", "\xE2\x96\xB6", [boards] { boards->Next(); });
    next->gameObject().rectTransform().SetAnchored({1, 0.5f}, {1, 0.5f}, {0, 0}, {120, 120});
    Text* name = ui::Label(*picker, "LeaderboardName", "", 48, Text::Anchor::MiddleCenter, true);
    name->richText = false;
    // Each arrow takes 120 at its end of the picker; the inset of 140 keeps a long name 20 away
    // from them.
    ui::Stretch(name->gameObject(), {0, 0}, {1, 1}, 140, 0, 140, 0);
    GameObject* tabs = ui::Node(*card, "Tabs");
    // From the card's top: picker 150 to 270, tabs 290 to 410, error 420 to 500, list from 510. A
    // change in one height has to be carried into the offsets after it.
    tabs->rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -kHeader - 140}, {kCardWidth - 2 * kInset, 120});
    Tab(*tabs, "PublicTab", "Everyone", 0, 0.5f, [boards] { boards->ShowPublic(); });
    Tab(*tabs, "FriendsTab", "Friends", 0.5f, 1, [boards] { boards->ShowFriends(); });
    Text* error = ErrorLine(*card);
    error->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -kHeader - 270}, {kCardWidth - 2 * kInset, 80});
    List(*card, "ScoresList", kHeader + 360, 40);
    boards->rowTemplate = engine::Prefab("ScoreRow", [](GameObject& row) {
        RowBase(row, 120);
        GameObject* own = ui::Node(row, "OwnMark");
        // The button colour at 18 percent opacity, so the row's background still shows through.
        // The mark is made before the texts so that it lies under them.
        ui::Fill(*own, engine::Color{style::kButton.r, style::kButton.g, style::kButton.b, 0.18f}, engine::Image::Shape::RoundedRect, 28)
            ->raycastTarget = false;
        own->SetActive(false);
        Text* rank = ui::Label(row, "Rank", "", 44, Text::Anchor::MiddleCenter, false);
        // A negative right inset moves the edge to the right of the left anchor: the rank fills 10
        // to 130, and the name starts at 150.
        ui::Stretch(rank->gameObject(), {0, 0}, {0, 1}, 10, 0, -130, 0);
        Text* player = NameText(row, "Name", 44, false);
        ui::Stretch(player->gameObject(), {0, 0}, {1, 1}, 150, 0, 260, 0);
        Text* score = ui::Label(row, "Score", "", 44, Text::Anchor::MiddleRight, false);
        // Runs from 250 to 40 units from the right edge; the name stops at 260, so a long one does
        // not run into the score.
        ui::Stretch(score->gameObject(), {1, 0}, {1, 1}, -250, 0, 40, 0);
    });
}

}  // namespace

// The games service's own screens, over everything but the toasts. The client itself sits
// with the other managers, so the game can reach it before any screen opens.
void BuildGamesServiceScreens(SceneContext& ctx) {
    // The service address is set as soon as the client is added, before the first screen is built.
    ctx.managers->AddComponent<platform::GamesServiceClient>()->SetServiceUrl(Config::Get(Config::SERVICE_URL));
    // None of the builders uses what another made, so their order only decides the order of the
    // panels on the canvas.
    BuildSignIn(ctx);
    BuildInvite(ctx);
    BuildInbox(ctx);
    BuildWaitingRoom(ctx);
    BuildAchievements(ctx);
    BuildLeaderboards(ctx);
}

}  // namespace quenlit
