/*
 * Runs the main menu: its button handlers record the choice in GameController, and for networked
 * play in Multiplayer, before the next screen opens. Show returns the controller to its menu state
 * first and asks about a saved game after that. Sign-in is spread over two calls: OnlineGameSignIn
 * makes the button busy, and the connection event, received while this object is enabled, frees
 * it. Widgets are looked up by name under panel when needed, and a missing one skips its step.
 */
#include "ui/MainMenuUI.h"

#include "connectivity/BluetoothUI.h"
#include "connectivity/WifiP2pUI.h"
#include "core/EventHandler.h"
#include "core/GameController.h"
#include "core/SignedInService.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/OnlineGame.h"
#include "platform/AndroidActivity.h"
#include "platform/AndroidIntent.h"
#include "platform/AndroidJavaClass.h"
#include "platform/AndroidJavaObject.h"
#include "platform/JavaBridge.h"
#include "platform/gamesservice/GamesService.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "util/Error.h"
#include "ui/GameManager.h"
#include "ui/GameSetupUI.h"
#include "ui/OnlineGameUI.h"
#include "ui/SettingsUI.h"
#include "ui/Toast.h"
#include "ui/UIController.h"
#include "util/ScreenUtil.h"

namespace quenlit {

MainMenuUI* MainMenuUI::Instance() { return engine::World::Current().Instance<MainMenuUI>(); }
void MainMenuUI::Awake() { world().RegisterInstance(this); }
void MainMenuUI::OnDestroy() { world().UnregisterInstance(this); }

void MainMenuUI::OnEnable() {
    EventHandler::onAdBannerVisibilityChange().Subscribe(Bind<&MainMenuUI::HandleAdBannerVisibilityChange>(this));
    EventHandler::onScreenOrientationChanged().Subscribe(Bind<&MainMenuUI::HandleScreenOrientationChanged>(this));
    EventHandler::onPlayServicesConnectionChange().Subscribe(Bind<&MainMenuUI::HandlePlayServicesConnectionChange>(this));
}

void MainMenuUI::OnDisable() {
    EventHandler::onAdBannerVisibilityChange().Unsubscribe(Bind<&MainMenuUI::HandleAdBannerVisibilityChange>(this));
    EventHandler::onScreenOrientationChanged().Unsubscribe(Bind<&MainMenuUI::HandleScreenOrientationChanged>(this));
    EventHandler::onPlayServicesConnectionChange().Unsubscribe(Bind<&MainMenuUI::HandlePlayServicesConnectionChange>(this));
}

// Events report only later changes, so the state at the start is applied here: the sound icon is
// replaced only when sound is off, and the orientation offset is set once. OnlineGame needs its
// namespace because this class has a method of that name, which would hide the type.
void MainMenuUI::Start() {
    // Online play starts its silent sign-in on first use, when the player was signed in last time.
    quenlit::OnlineGame::Instance();
    if (GameController* gc = GameController::Instance(); gc && !gc->sound()) ShowSoundSprite(false);
    if (engine::GameObject* fb = Child("FBPanel")) fb->SetActive(false);
    HandleScreenOrientationChanged();
}

// Gives null without a panel or a match, so callers test the result. The search is deep because
// the names lie at different levels, such as SignInButton inside TopPanel.
engine::GameObject* MainMenuUI::Child(const char* name) const { return panel ? panel->FindDeep(name) : nullptr; }

void MainMenuUI::Show() {
    GameController* gc = GameController::Instance();
    if (gc) gc->ReturnToMenu();
    // CanContinue is asked after ReturnToMenu, so the button reflects the controller as it stands
    // in the menu. Without a controller the button is hidden.
    OfferContinue(gc && gc->CanContinue());
    if (UIController* ui = UIController::Instance()) ui->ShowPanel(panel);
    Ads::ShowBanner();
}

void MainMenuUI::Singleplayer() {
    if (GameController* gc = GameController::Instance()) gc->ChooseGameType(GameController::GameType::Singleplayer);
    if (GameSetupUI* setup = GameSetupUI::Instance()) setup->Show();
}

void MainMenuUI::OfferContinue(bool offer) {
    engine::GameObject* buttons = Child("Buttons");
    engine::GameObject* button = buttons ? buttons->Find("ContinueButton") : nullptr;
    if (!button) return;
    button->SetActive(offer);
    // Six modes fit the five's block when each is a little lower (the stack keeps its gaps).
    const float height = offer ? 104.0f : 130.0f;
    for (std::size_t i = 0; i < buttons->childCount(); ++i) {
        engine::RectTransform& rt = buttons->GetChild(i)->rectTransform();
        // The centre is read before either edge is written and both edges are set around it, so
        // repeated calls do not drift. Edges at 10 and 140 have their middle at 75: offering
        // Continue gives 23 and 127, and taking it away gives 10 and 140 again.
        const float middle = (rt.offsetMin->y + rt.offsetMax->y) / 2;
        engine::SetY(rt.offsetMin, middle - height / 2);
        engine::SetY(rt.offsetMax, middle + height / 2);
    }
}

void MainMenuUI::Continue() {
    if (GameController* gc = GameController::Instance()) gc->ContinueGame();
}

// The networked modes choose their technology here and open their screens.
void MainMenuUI::OnlineGame() {
    if (GameController* gc = GameController::Instance()) gc->ChooseGameType(GameController::GameType::Multiplayer);
    // OnlineGameUI::Show sets the game type again but not the technology, so that choice has to be
    // made here, before the screen opens.
    if (Multiplayer* mp = Multiplayer::Instance()) mp->technology = Multiplayer::Technology::Online;
    if (OnlineGameUI* screen = OnlineGameUI::Instance()) screen->Show();
}

void MainMenuUI::BluetoothGame() {
    if (GameController* gc = GameController::Instance()) gc->ChooseGameType(GameController::GameType::Multiplayer);
    if (Multiplayer* mp = Multiplayer::Instance()) mp->technology = Multiplayer::Technology::Bluetooth;
    if (BluetoothUI* screen = BluetoothUI::Instance()) screen->Show();
}

void MainMenuUI::WifiGame() {
    if (GameController* gc = GameController::Instance()) gc->ChooseGameType(GameController::GameType::Multiplayer);
    if (Multiplayer* mp = Multiplayer::Instance()) mp->technology = Multiplayer::Technology::Wifi;
    if (WifiP2pUI* screen = WifiP2pUI::Instance()) screen->Show();
}

void MainMenuUI::Settings() {
    if (SettingsUI* settings = SettingsUI::Instance()) settings->Show();
}

void MainMenuUI::SwitchSound() {
    GameController* gc = GameController::Instance();
    if (!gc) return;
    gc->SetSound(!gc->sound());
    // The icon follows the value read back from the controller, so it shows the setting actually
    // held.
    ShowSoundSprite(gc->sound());
}

void MainMenuUI::ShowSoundSprite(bool soundOn) {
    engine::GameObject* button = Child("SoundButton");
    engine::GameObject* icon = button && button->childCount() > 0 ? button->GetChild(0) : nullptr;
    if (auto* image = icon ? icon->GetComponent<engine::Image>() : nullptr) image->sprite = mSoundSprite[soundOn ? 0 : 1];
}

// Busy swaps the picture for the spinner and blocks the button, so a second tap cannot start
// another sign-in while one is running.
void MainMenuUI::SetSignInBusy(bool busy) {
    engine::GameObject* button = Child("SignInButton");
    if (!button) return;
    if (engine::GameObject* spinner = button->Find("SigningImage")) spinner->SetActive(busy);
    if (engine::GameObject* image = button->Find("Image")) image->SetActive(!busy);
    if (auto* b = button->GetComponent<engine::Button>()) b->interactable = !busy;
}

// The button shows that it is busy until the service reports the connection.
void MainMenuUI::OnlineGameSignIn() {
    quenlit::OnlineGame::Instance().Authenticate(false);
    SetSignInBusy(true);
}

void MainMenuUI::HandlePlayServicesConnectionChange(bool connected) {
    engine::GameObject* button = Child("SignInButton");
    // activeSelf reads the button's own switch, so a result is handled even while another screen
    // hides the menu. Once the button has been taken away, a repeated report brings no second
    // toast.
    if (!button || !button->activeSelf()) return;
    // Busy is cleared before the result is looked at: after a failure the button can be pressed
    // again, and after a success it is hidden in its normal look, ready for ShowNotSignedIn to
    // bring back.
    SetSignInBusy(false);
    if (!connected) return;
    button->SetActive(false);
    if (Toast* toast = Toast::Instance()) toast->Show("Signed in", Toast::DURATION_SHORT);
}

void MainMenuUI::ShowNotSignedIn() {
    if (engine::GameObject* button = Child("SignInButton")) button->SetActive(true);
    if (Toast* toast = Toast::Instance()) toast->Show("Not signed in", Toast::DURATION_SHORT);
}

// The service's own screens; signed out, both lead to sign-in.
void MainMenuUI::Achievements() {
    if (platform::GamesService* s = signed_in::Service())
        s->ShowAchievements();
    else
        ShowNotSignedIn();
}

void MainMenuUI::Leaderboard() {
    if (platform::GamesService* s = signed_in::Service())
        s->ShowLeaderboards();
    else
        ShowNotSignedIn();
}

void MainMenuUI::OpenStorePage(const std::string& url, const char* eventName) {
    world().Log("open-url", {{"url", url}});
    world().platform().OpenURL(url);
    Analytics::LogEvent(eventName, "Clicked", "");
}

void MainMenuUI::MoreGames() { OpenStorePage(GameManager::URL_ANDROID_STORE_KORVANE_URL(), "MoreGames"); }
void MainMenuUI::Rate() { OpenStorePage(GameManager::URL_ANDROID_STORE_APP_URL(), "RateApp"); }

void MainMenuUI::AndroidShare() {
    using namespace platform;
    AndroidJavaClass intentClass(AndroidIntent::CLASS_NAME);
    AndroidJavaObject intent(AndroidIntent::CLASS_NAME);
    intent.Call("setAction", intentClass.GetStatic("ACTION_SEND"));
    intent.Call("putExtra", intentClass.GetStatic("EXTRA_SUBJECT"), world().platform().productName());
    intent.Call("putExtra", intentClass.GetStatic("EXTRA_TEXT"), GameManager::URL_ANDROID_STORE_APP_URL());
    intent.Call("setType", "text/plain");
    // The intent is started from the current activity, which can launch another one without the
    // new-task flag that Android asks of other contexts.
    AndroidJavaClass host(AndroidActivity::HOST_CLASS_NAME);
    AndroidJavaObject activity(host.GetStatic("currentActivity").AsObject());
    activity.Call("startActivity", intent);
    // A Java exception stops the share where it happened and skips the usage event; it
    // goes no further than here, reported as a failure.
    if (JavaBridge::ExceptionCheck()) {
        // With an exception pending, JNI permits few further calls, so it is cleared before
        // anything else uses Java. Its text is kept for the log.
        std::string exception = JavaBridge::ExceptionClear();
        world().Log("java-exception", {{"method", "AndroidShare"}, {"text", exception}});
        Error("MainMenuUI", "AndroidShare", "share-intent-failed");
        return;
    }
    Analytics::LogEvent("AndroidShare", "Clicked", "");
}

void MainMenuUI::HandleAdBannerVisibilityChange() {
    float lift = UIController::BannerLift();
    // Setting offsetMin alone raises the bottom edges and leaves the top ones, so MenuPanel keeps
    // the offset given by HandleScreenOrientationChanged.
    for (const char* name : {"MenuPanel", "BottomPanel", "FBPanel"})
        if (engine::GameObject* go = Child(name)) go->rectTransform().offsetMin = {0, lift};
}

void MainMenuUI::HandleScreenOrientationChanged() {
    engine::GameObject* menu = Child("MenuPanel");
    if (!menu) return;
    UIController* ui = UIController::Instance();
    float scaler = ui ? ui->canvasScaler() : 1.0f;
    bool portrait = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Portrait;
    // The offset of 100 is divided by the canvas scale: in portrait a scale of 2 gives 50, and a
    // scale of 1, also used without a UIController, gives 100. Landscape writes 0 so that an
    // earlier portrait value does not remain.
    menu->rectTransform().offsetMax = {0, portrait ? 100.0f / scaler : 0.0f};
}

}  // namespace quenlit
