/*
 * Presents online play and passes the player's choices on to OnlineGame, which reaches back
 * through the OnlineView interface. The screen has one root panel whose children are switched on
 * and off by path: a menu, a status text, a connecting animation and a client information panel.
 * Starting a match or loading invitations hides the menu and shows a status text before the
 * request is made. A connection change brings the menu back and sets its options, so those options
 * carry over from one showing of the screen to the next.
 */
#include "ui/OnlineGameUI.h"

#include "core/EventHandler.h"
#include "core/GameController.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/OnlineGame.h"
#include "platform/gamesservice/GamesService.h"
#include "services/Ads.h"
#include "ui/GameManager.h"
#include "ui/MainMenuUI.h"
#include "ui/OnlineGameInvitationUI.h"
#include "ui/Toast.h"
#include "ui/UIController.h"

namespace quenlit {

OnlineGameUI* OnlineGameUI::Instance() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->Instance<OnlineGameUI>() : nullptr;
}
void OnlineGameUI::Awake() {
    world().RegisterInstance(this);
    // The second registration lets a lookup by the OnlineView interface find this object without
    // naming the class. OnDestroy has to undo both, or one of them would still point here
    // afterwards.
    world().RegisterInstance<OnlineView>(this);
}
void OnlineGameUI::OnDestroy() {
    world().UnregisterInstance(this);
    world().UnregisterInstance<OnlineView>(this);
}

void OnlineGameUI::ShowInvitation(const std::string& inviterName) {
    if (OnlineGameInvitationUI* dialog = OnlineGameInvitationUI::Instance()) dialog->Show(inviterName);
}

bool OnlineGameUI::mainMenuShowing() const {
    MainMenuUI* menu = MainMenuUI::Instance();
    return menu && menu->panel && menu->panel->activeInHierarchy();
}

void OnlineGameUI::TestInternetConnection() {
    if (GameManager* gm = GameManager::Instance()) gm->TestInternetConnection();
}

void OnlineGameUI::OnEnable() {
    EventHandler::onPlayServicesConnectionChange().Subscribe(Bind<&OnlineGameUI::HandlePlayServicesConnectionChange>(this));
    EventHandler::onAdBannerVisibilityChange().Subscribe(Bind<&OnlineGameUI::HandleAdBannerVisibilityChange>(this));
}

void OnlineGameUI::OnDisable() {
    EventHandler::onPlayServicesConnectionChange().Unsubscribe(Bind<&OnlineGameUI::HandlePlayServicesConnectionChange>(this));
    EventHandler::onAdBannerVisibilityChange().Unsubscribe(Bind<&OnlineGameUI::HandleAdBannerVisibilityChange>(this));
}

engine::GameObject* OnlineGameUI::Child(const char* path) const { return panel ? panel->Find(path) : nullptr; }

void OnlineGameUI::SetChildActive(const char* path, bool active) {
    if (engine::GameObject* go = Child(path)) go->SetActive(active);
}

bool OnlineGameUI::isOpen() const { return panel && panel->activeInHierarchy(); }

// A child counts as open only when its parents are showing too, so one left switched on under a
// hidden screen is reported as closed.
bool OnlineGameUI::IsChildOpen(const char* path) const {
    engine::GameObject* go = Child(path);
    return go && go->activeInHierarchy();
}

void OnlineGameUI::Show() {
    if (GameController* gc = GameController::Instance()) {
        gc->ChooseGameType(GameController::GameType::Multiplayer);
        gc->ReturnToMenu();
    }
    // Panels left over from an earlier visit are switched off before the screen appears. The
    // status text comes back below if something is still under way.
    SetChildActive("ConnectingPanel", false);
    SetChildActive("InfoPanel", false);
    SetChildActive("ClientInfoPanel", false);
    OnlineGame& online = OnlineGame::Instance();
    // Signed in, the options stay as the last sign-in change left them.
    if (!online.Authenticated()) SetMenuOptions(false);
    if (UIController* ui = UIController::Instance()) ui->ShowPanel(panel);
    Multiplayer* mp = Multiplayer::Instance();
    // Signing in is tested first, so its text wins when a match is also being left. In both cases
    // the menu stays hidden, since its buttons would start something new too early.
    if (online.Authenticating()) {
        HideMenu();
        ShowInfoText("Signing in...");
    } else if (mp && mp->state == Multiplayer::State::LeavingMatch) {
        HideMenu();
        ShowInfoText("Leaving previous game...");
    } else {
        ShowMenu();
    }
    // Once is enough when the screen is shown twice in a row (a match left, then its room).
    static const std::string kNoInternet = "No internet connection";
    GameManager* gm = GameManager::Instance();
    if (gm && !gm->isInternetConnection())
        if (Toast* toast = Toast::Instance(); toast && !toast->Pending(kNoInternet)) toast->Show(kNoInternet, Toast::DURATION_LONG);
}

// Sets the switches of the menu's parts but not of MenuPanel itself, so it can run while the menu
// is hidden and take effect when it is next shown. The sign-out button lies inside BottomPanel and
// needs both switches on to be visible.
void OnlineGameUI::SetMenuOptions(bool signedIn) {
    SetChildActive("MenuPanel/SignInButton", !signedIn);
    SetChildActive("MenuPanel/BottomPanel/SignOutButton", signedIn);
    SetChildActive("MenuPanel/MiddlePanel", signedIn);
    SetChildActive("MenuPanel/BottomPanel", signedIn);
}

void OnlineGameUI::SignIn() {
    OnlineGame::Instance().Authenticate(false);
    HideMenu();
    ShowInfoText("Signing in...");
}

// Nothing on the screen changes here; the options switch when HandlePlayServicesConnectionChange
// runs.
void OnlineGameUI::SignOut() { OnlineGame::Instance().SignOut(); }

void OnlineGameUI::QuickGame() {
    HideMenu();
    ShowInfoText("Preparing match...");
    OnlineGame::Instance().QuickGame(0);
}

void OnlineGameUI::InviteFriends() {
    HideMenu();
    ShowInfoText("Preparing match...");
    OnlineGame::Instance().InviteFriends();
}

void OnlineGameUI::ShowInvitations() {
    HideMenu();
    ShowInfoText("Loading...");
    OnlineGame::Instance().ShowInvitations();
}

namespace {

void NotSignedIn() {
    if (Toast* toast = Toast::Instance()) toast->Show("Not signed in", Toast::DURATION_SHORT);
}

}  // namespace

void OnlineGameUI::Achievements() {
    // The service call is handed over as a member pointer, so OnlineGame decides whether it can be
    // made. A false result is shown to the player as not being signed in.
    if (!OnlineGame::Instance().ShowServiceScreen(&platform::GamesService::ShowAchievements)) NotSignedIn();
}

void OnlineGameUI::Leaderboard() {
    if (!OnlineGame::Instance().ShowServiceScreen(&platform::GamesService::ShowLeaderboards)) NotSignedIn();
}

void OnlineGameUI::ShowMenu() { SetChildActive("MenuPanel", true); }
void OnlineGameUI::HideMenu() { SetChildActive("MenuPanel", false); }

void OnlineGameUI::ShowInfoText(const std::string& text) {
    SetChildActive("InfoPanel", true);
    if (engine::GameObject* go = Child("InfoPanel/Text"))
        if (auto* t = go->GetComponent<engine::Text>()) t->text = text;
}

void OnlineGameUI::HideInfoText() { SetChildActive("InfoPanel", false); }

void OnlineGameUI::ShowConnectingAnimation() {
    // An animation still running is stopped first, as two of them would toggle the same dots
    // against each other.
    if (mAnimation != 0) StopCoroutine(mAnimation);
    mAnimation = StartCoroutine(ConnectingAnimation());
}

// The coroutine is not stopped directly: it finds the panel hidden at its next step, at most about
// 0.15 seconds of waiting later, and ends by itself.
void OnlineGameUI::HideConnectingAnimation() { SetChildActive("ConnectingPanel", false); }

// The dots appear one by one, then go one by one, until the panel is out of sight.
engine::Co OnlineGameUI::ConnectingAnimation() {
    engine::GameObject* connecting = Child("ConnectingPanel");
    engine::GameObject* dots = Child("ConnectingPanel/Dots");
    // The loop below takes the first dot without a test, so an empty row has to end here.
    if (!connecting || !dots || dots->childCount() == 0) co_return;
    connecting->SetActive(true);
    for (std::size_t d = 0; d < dots->childCount(); ++d) dots->GetChild(d)->SetActive(false);
    std::size_t i = 0;
    while (connecting->activeInHierarchy()) {
        engine::GameObject* dot = dots->GetChild(i);
        dot->SetActive(!dot->activeSelf());
        // The index wraps to 0 after the last dot, and toggling does the rest. With three dots,
        // steps 1 to 3 switch them on and steps 4 to 6 switch them off, so a full round takes six
        // waits of 0.15 seconds, about 0.9 seconds.
        i = i + 1 < dots->childCount() ? i + 1 : 0;
        co_await engine::WaitSeconds{CONNECTING_STEP_SECONDS};
    }
}

void OnlineGameUI::ShowClientInfoPanel() { SetChildActive("ClientInfoPanel", true); }
void OnlineGameUI::HideClientInfoPanel() { SetChildActive("ClientInfoPanel", false); }

// Success and failure both end the waiting text and bring the menu back; only the options differ,
// so after a failed sign-in the player finds the sign-in button again.
void OnlineGameUI::HandlePlayServicesConnectionChange(bool connected) {
    HideInfoText();
    ShowMenu();
    SetMenuOptions(connected);
}

void OnlineGameUI::HandleAdBannerVisibilityChange() {
    float lift = UIController::BannerLift();
    for (const char* path : {"MenuPanel/MiddlePanel", "MenuPanel/BottomPanel"})
        if (engine::GameObject* go = Child(path)) go->rectTransform().offsetMin = {0, lift};
}

}  // namespace quenlit
