/*
 * Switches between full screens and turns each press of the back key into at most one step.
 * mActivePanel ties the two halves together: StartUp sets it to the main menu's panel and
 * ShowPanel replaces it, turning the old one off. Update polls the key, and OnBackButtonClicked
 * asks the overlays first, then the screens, and ends with the quit dialog. Separately, the banner
 * event moves the toast and the chat up or down.
 */
#include "ui/UIController.h"

#include "connectivity/BluetoothUI.h"
#include "connectivity/WifiP2pUI.h"
#include "core/EventHandler.h"
#include "core/GameController.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "multiplayer/Chat.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerColorPicker.h"
#include "multiplayer/OnlineGame.h"
#include "platform/gamesservice/GamesService.h"
#include "platform/ads/AdsSdk.h"
#include "services/Ads.h"
#include "ui/ColorPicker.h"
#include "ui/FeedbackUI.h"
#include "ui/GameUI.h"
#include "ui/GameSetupUI.h"
#include "ui/InfoUI.h"
#include "ui/MainMenuUI.h"
#include "ui/OnlineGameInvitationUI.h"
#include "ui/OnlineGameUI.h"
#include "ui/QuitGameUI.h"
#include "ui/QuitToMainMenuUI.h"
#include "ui/SettingsUI.h"
#include "ui/Toast.h"
#include "util/Prefs.h"
#include "util/ScreenUtil.h"

namespace quenlit {

namespace {

// A panel that was never set counts as closed, so callers need to check only the object that owns
// it.
bool IsOpen(const engine::GameObject* panel) { return panel && panel->activeInHierarchy(); }

// While the match waits on a peer, its dialogs own the screen and back does nothing.
bool MatchPanelOpen() {
    Multiplayer* mp = Multiplayer::Instance();
    return mp && (mp->isConnectionProblemDialogActive() || mp->isHostConnectionInfoPanelActive());
}

}  // namespace

UIController* UIController::Instance() { return engine::World::Current().Instance<UIController>(); }
void UIController::Awake() {
    world().RegisterInstance(this);
    // Registered under the interface too, so code that knows only ScreenNavigator can find it;
    // OnDestroy takes both entries out again.
    world().RegisterInstance<ScreenNavigator>(this);
}
void UIController::OnDestroy() {
    world().UnregisterInstance(this);
    world().UnregisterInstance<ScreenNavigator>(this);
}

void UIController::ShowMainMenu() {
    if (MainMenuUI* menu = MainMenuUI::Instance()) menu->Show();
}

void UIController::ShowGameScreen() {
    if (GameUI* game = GameUI::Instance()) game->Show();
}

void UIController::OnEnable() {
    EventHandler::onAdBannerVisibilityChange().Subscribe(Bind<&UIController::HandleAdBannerVisibilityChange>(this));
}

void UIController::OnDisable() {
    EventHandler::onAdBannerVisibilityChange().Unsubscribe(Bind<&UIController::HandleAdBannerVisibilityChange>(this));
}

void UIController::Start() { StartUp(); }

void UIController::FitCanvasToScreen() {
    if (!canvas) return;
    // Saved once, before the first fit overwrites it. A later fit then starts from the scene's own
    // value: after a tablet fit to 1556 x 2048, a 6-inch 1080 x 1920 screen gets the scene's
    // resolution back.
    if (!mSceneResolution) mSceneResolution = canvas->referenceResolution;
    canvas->referenceResolution = ReferenceResolutionFor(ScreenUtil::displaySize(), ScreenUtil::width(), ScreenUtil::height(), *mSceneResolution);
}

void UIController::StartUp() {
    FitCanvasToScreen();
    if (mStartedUp) return;
    // Set before the calls below, so that if one of them led back here it would only fit the
    // canvas again.
    mStartedUp = true;
    if (GameController* gc = GameController::Instance()) gc->ReturnToMenu();
    if (Multiplayer* mp = Multiplayer::Instance()) mp->state = Multiplayer::State::StandBy;
    if (MainMenuUI* menu = MainMenuUI::Instance()) {
        // Recorded here so that the next ShowPanel for another screen has the menu to turn off.
        mActivePanel = menu->panel;
        menu->Show();
    }
}

engine::Vec2 UIController::ReferenceResolutionFor(float diagonalInches, int width, int height, engine::Vec2 sceneResolution) {
    // All three conditions must hold, and the limits themselves match neither rule. A 10-inch 1600
    // x 2560 display gets the tablet value and a 4-inch 480 x 800 one the small-phone value; a
    // 10-inch 1920 x 1000 display, or one of exactly 7 inches, keeps the scene's.
    if (diagonalInches > 7 && width > 1000 && height > 1000) return TABLET_REFERENCE_RESOLUTION;
    if (diagonalInches < 7 && width < 1000 && height < 1000) return SMALL_PHONE_REFERENCE_RESOLUTION;
    return sceneResolution;
}

void UIController::Update() {
    if (world().input().GetKeyDown(engine::Input::Key::Back)) OnBackButtonClicked();
}

void UIController::ShowPanel(engine::GameObject* panel) {
    // Showing the panel that is already active does not switch it off and on again. A null panel
    // closes the current screen and leaves none active.
    if (mActivePanel && mActivePanel != panel) mActivePanel->SetActive(false);
    mActivePanel = panel;
    if (panel) {
        panel->SetActive(true);
        world().Log("screen", {{"panel", panel->name()}});
    }
}

void UIController::GoToMainMenu() {
    if (MainMenuUI* menu = MainMenuUI::Instance()) menu->Show();
}

// The first rule that matches applies.
void UIController::OnBackButtonClicked() {
    // The games service's screens sit over everything, the pickers included.
    // An interstitial advert takes the back key first: it closes, nothing under it reacts.
    if (platform::AdsSdk* ads = platform::AdsSdk::Instance(); ads && ads->OnBackKey()) return;
    if (platform::GamesService* service = platform::GamesService::Instance(); service && service->OnBackKey()) return;
    // The pickers and the feedback form sit over a screen the rules below would leave;
    // closing them first keeps an overlay from staying behind over the next screen.
    if (ColorPicker* picker = ColorPicker::Instance(); picker && picker->isOpen()) {
        picker->Cancel();
        return;
    }
    if (MultiplayerColorPicker* picker = MultiplayerColorPicker::Instance(); picker && picker->isOpen()) {
        picker->Cancel();
        return;
    }
    if (FeedbackUI* feedback = FeedbackUI::Instance(); feedback && feedback->isOpen()) {
        feedback->Hide();
        return;
    }
    GameController* gc = GameController::Instance();
    QuitToMainMenuUI* quitToMenu = QuitToMainMenuUI::Instance();
    // Must stand before the setup, online-screen and running-game rules, which open this same
    // dialog: behind them, a second press would show it again instead of closing it.
    if (quitToMenu && IsOpen(quitToMenu->panel)) {
        quitToMenu->Hide();
        return;
    }
    if (GameSetupUI* setup = GameSetupUI::Instance(); setup && IsOpen(setup->panel)) {
        // Leaving a networked setup leaves the match, so it asks first.
        if (gc && gc->gameType == GameController::GameType::Multiplayer) {
            // Without the dialog nothing opens, but the press is still used up by the return
            // below.
            if (quitToMenu) quitToMenu->Show();
        } else {
            GoToMainMenu();
        }
        return;
    }
    if (BackOnOnlineGameScreen()) return;
    // The invitation waits for an answer.
    if (OnlineGameInvitationUI* invitation = OnlineGameInvitationUI::Instance(); invitation && invitation->isOpen()) return;
    // A running game asks first; an ended one, in the next rule, is left at once without the
    // question.
    if (gc && gc->gameState == GameController::GameState::Running) {
        if (quitToMenu) quitToMenu->Show();
        return;
    }
    if (gc && gc->gameState == GameController::GameState::Ended) {
        if (quitToMenu) quitToMenu->QuitToMainMenu();
        return;
    }
    if (SettingsUI* settings = SettingsUI::Instance(); settings && IsOpen(settings->panel)) {
        Prefs::SaveToDisk();
        GoToMainMenu();
        return;
    }
    if (InfoUI* info = InfoUI::Instance(); info && IsOpen(info->panel)) {
        GoToMainMenu();
        return;
    }
    QuitGameUI* quitGame = QuitGameUI::Instance();
    // The last rule opens this dialog, so back pressed twice on the main menu opens it and closes
    // it again.
    if (quitGame && IsOpen(quitGame->panel)) {
        quitGame->Hide();
        return;
    }
    // Back both acts and answers: true ends the walk here, false passes the key on. Wi-Fi Direct
    // is therefore asked only when Bluetooth had no use for it.
    if (BluetoothUI* bt = BluetoothUI::Instance(); bt && bt->Back()) return;
    if (WifiP2pUI* wifi = WifiP2pUI::Instance(); wifi && wifi->Back()) return;
    if (MatchPanelOpen()) return;
    // Reached only when no rule above took the key.
    if (quitGame) quitGame->Show();
}

bool UIController::BackOnOnlineGameScreen() {
    OnlineGameUI* screen = OnlineGameUI::Instance();
    // False lets the caller go on to its later rules. Once the screen is open the answer is true
    // whatever was done, so those rules never see the key.
    if (!screen || !screen->isOpen()) return false;
    Multiplayer* mp = Multiplayer::Instance();
    if (screen->IsChildOpen("ClientInfoPanel")) {
        if (QuitToMainMenuUI* quitToMenu = QuitToMainMenuUI::Instance()) quitToMenu->Show();
    } else if (mp && mp->state != Multiplayer::State::LeavingMatch &&
               (screen->IsChildOpen("ConnectingPanel") || screen->IsChildOpen("InfoPanel"))) {
        // Something is under way: back gives it up rather than leave the screen.
        OnlineGame::Instance().LeaveRoom();
    } else {
        // Also taken while the match is already being left, even with one of those two panels
        // open, so LeaveRoom is not called in that state.
        GoToMainMenu();
    }
    return true;
}

void UIController::HandleAdBannerVisibilityChange() {
    // Overlays that sit at the bottom of the screen end above the banner.
    float lift = BannerLift();
    // The offset is set, not added to, so repeated events do not pile up, and a lift of 0 brings
    // the panel back down when the banner goes.
    if (Toast* toast = Toast::Instance(); toast && toast->panel) toast->panel->rectTransform().offsetMin = {0, lift};
    if (Chat* chat = Chat::Instance(); chat && chat->panel) chat->panel->rectTransform().offsetMin = {0, lift};
}

// The fallback of 1 lets BannerLift divide by this even when no canvas is set.
float UIController::canvasScaler() const { return canvas ? canvas->scaleFactor() : 1.0f; }

float UIController::BannerLift() {
    UIController* ui = Instance();
    // A banner 150 pixels high at a scale factor of 1.5 gives a lift of 100 units.
    return Ads::BannerVisible() && ui ? static_cast<float>(Ads::BannerHeight()) / ui->canvasScaler() : 0.0f;
}

engine::Vec2 UIController::canvasReferenceResolution() const { return canvas ? canvas->referenceResolution.get() : engine::Vec2{}; }

}  // namespace quenlit
