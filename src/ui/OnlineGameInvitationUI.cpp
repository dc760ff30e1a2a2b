/*
 * Shows an invitation and carries out the player's answer. Both answers close the dialog first and
 * end with a call to OnlineGame, which handles the invitation itself. Accepting has more to do in
 * between: a running game is left and cleared, and the online screen is made to show that a match
 * is being prepared.
 */
#include "ui/OnlineGameInvitationUI.h"

#include "core/GameController.h"
#include "engine/GameObject.h"
#include "engine/RichText.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/OnlineGame.h"
#include "ui/OnlineGameUI.h"

namespace quenlit {

OnlineGameInvitationUI* OnlineGameInvitationUI::Instance() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->Instance<OnlineGameInvitationUI>() : nullptr;
}
void OnlineGameInvitationUI::Awake() { world().RegisterInstance(this); }
void OnlineGameInvitationUI::OnDestroy() { world().UnregisterInstance(this); }

bool OnlineGameInvitationUI::isOpen() const { return panel && panel->activeInHierarchy(); }

void OnlineGameInvitationUI::Show(const std::string& inviterName) {
    engine::GameObject* body = panel && panel->childCount() > 0 ? panel->GetChild(0) : nullptr;
    engine::GameObject* label = body ? body->Find("Text") : nullptr;
    if (auto* t = label ? label->GetComponent<engine::Text>() : nullptr) {
        t->richText = true;
        // Rich text is on for the bold tags, so the name has to pass through UntaggedText before
        // it is joined to them.
        t->text = "Invitation received from <b>" + engine::UntaggedText(inviterName) + "</b>";
    }
    if (panel) panel->SetActive(true);
    world().Log("dialog", {{"name", std::string("OnlineGameInvitationUI")}, {"text", inviterName}, {"visible", true}});
}

void OnlineGameInvitationUI::Hide() {
    if (panel) panel->SetActive(false);
    world().Log("dialog", {{"name", std::string("OnlineGameInvitationUI")}, {"text", std::string()}, {"visible", false}});
}

void OnlineGameInvitationUI::DeclineInvitation() {
    Hide();
    OnlineGame::Instance().DeclineInvitation();
}

void OnlineGameInvitationUI::AcceptInvitation() {
    Hide();
    GameController* gc = GameController::Instance();
    if (gc && gc->gameState == GameController::GameState::Running) {
        // A networked game is left as a whole: its room or link goes with its participants,
        // which would otherwise join the invited match and hold back its start.
        if (Multiplayer* mp = Multiplayer::Instance(); mp && gc->gameType == GameController::GameType::Multiplayer)
            mp->LeaveMatch();
        gc->Clear();
    }
    OnlineGameUI* screen = OnlineGameUI::Instance();
    // A screen that is already open is not shown again. Show may bring up the menu or another
    // status text, so the menu is hidden and the text set after it.
    if (screen && !screen->isOpen()) screen->Show();
    if (screen) {
        screen->HideMenu();
        screen->ShowInfoText("Preparing match...");
    }
    // This comes last so that anything the service does to the screen during the call is not
    // overwritten by the preparing text.
    OnlineGame::Instance().AcceptInvitation();
}

}  // namespace quenlit
