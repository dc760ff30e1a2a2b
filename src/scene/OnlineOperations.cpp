#include "scene/Operations.h"
#include "scene/OperationsKit.h"
#include "ui/OnlineGameInvitationUI.h"
#include "ui/OnlineGameUI.h"

namespace quenlit {

// The online play screen's buttons and the invitation dialog's, as a person presses them.
void Operations::AddOnlineOperations() {
    AddPlain<OnlineGameUI, &OnlineGameUI::Show>("OnlineGameUI.Show");
    AddPlain<OnlineGameUI, &OnlineGameUI::SignIn>("OnlineGameUI.SignIn");
    AddPlain<OnlineGameUI, &OnlineGameUI::SignOut>("OnlineGameUI.SignOut");
    AddPlain<OnlineGameUI, &OnlineGameUI::QuickGame>("OnlineGameUI.QuickGame");
    AddPlain<OnlineGameUI, &OnlineGameUI::InviteFriends>("OnlineGameUI.InviteFriends");
    AddPlain<OnlineGameUI, &OnlineGameUI::ShowInvitations>("OnlineGameUI.ShowInvitations");
    AddPlain<OnlineGameUI, &OnlineGameUI::Achievements>("OnlineGameUI.Achievements");
    AddPlain<OnlineGameUI, &OnlineGameUI::Leaderboard>("OnlineGameUI.Leaderboard");
    AddPlain<OnlineGameInvitationUI, &OnlineGameInvitationUI::AcceptInvitation>("OnlineGameInvitationUI.AcceptInvitation");
    AddPlain<OnlineGameInvitationUI, &OnlineGameInvitationUI::DeclineInvitation>("OnlineGameInvitationUI.DeclineInvitation");
}

}  // namespace quenlit
