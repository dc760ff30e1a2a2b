/*
 * Asks before a game is left and then takes it apart in a fixed order. While the dialog is up the
 * game controller ignores input, and Hide gives input back. Quitting leaves by the match or by the
 * main menu, depending on the game type, and clears the game at the end.
 */
#include "ui/QuitToMainMenuUI.h"

#include "core/GameController.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "ui/MainMenuUI.h"

namespace quenlit {

QuitToMainMenuUI* QuitToMainMenuUI::Instance() { return engine::World::Current().Instance<QuitToMainMenuUI>(); }
void QuitToMainMenuUI::Awake() { world().RegisterInstance(this); }
void QuitToMainMenuUI::OnDestroy() { world().UnregisterInstance(this); }

void QuitToMainMenuUI::Show() {
    if (panel) panel->SetActive(true);
    if (GameController* gc = GameController::Instance()) gc->SetIgnoreInput(true);
}

void QuitToMainMenuUI::Hide() {
    if (panel) panel->SetActive(false);
    if (GameController* gc = GameController::Instance()) gc->SetIgnoreInput(false);
}

void QuitToMainMenuUI::QuitToMainMenu() {
    GameController* gc = GameController::Instance();
    // Type and state are copied before the steps below can change them, and the usage event relies
    // on the copies. Without a controller the defaults lead to the main menu.
    GameController::GameType type = gc ? gc->gameType : GameController::GameType::Singleplayer;
    GameController::GameState state = gc ? gc->gameState : GameController::GameState::Menu;
    Hide();
    if (type == GameController::GameType::Multiplayer) {
        // The goodbye has to go out before LeaveMatch, while there is still a transport to carry
        // it.
        if (auto* mc = MultiplayerCommunication::Instance()) mc->SendMessageToAll(MultiplayerMessage::TYPE_BYE_MESSAGE, {});
        // Leaving the match closes the transport and returns to that technology's screen.
        if (Multiplayer* mp = Multiplayer::Instance()) mp->LeaveMatch();
    } else if (MainMenuUI* menu = MainMenuUI::Instance()) {
        menu->Show();
    }
    // Shows a full-screen advert now, if one is loaded.
    Ads::ShowInterstitialAd();
    // A game that had already ended is not counted as one that was quit.
    if (state != GameController::GameState::Ended)
        Analytics::LogEvent(type == GameController::GameType::Singleplayer ? "Singleplayer" : "Multiplayer", "QuitToMainMenu", "");
    if (gc) gc->Clear();
}

}  // namespace quenlit
