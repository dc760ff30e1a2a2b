/*
 * Registers the online screen and its invitation dialog as named text operations; the Operations
 * constructor calls this once while it fills its table. Methods without arguments are bound
 * directly, and the ones that need words go through a small lambda that checks or joins them
 * first. Those lambdas return an empty string when the call was made and a message when the words
 * were refused.
 */
#include "scene/Operations.h"
#include "scene/OperationsKit.h"
#include "ui/OnlineGameInvitationUI.h"
#include "ui/OnlineGameUI.h"

namespace quenlit {

namespace {

using Args = std::vector<std::string>;

// Joins with single spaces, so "Ann" and "Lee" give "Ann Lee" and an empty list gives an empty
// text. No space is added while the text is still empty, so empty leading words leave no trace.
std::string Words(const Args& a) {
    std::string text;
    for (const std::string& w : a) text += (text.empty() ? "" : " ") + w;
    return text;
}

}  // namespace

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
    // What online play shows by itself, to look at each state.
    AddPlain<OnlineGameUI, &OnlineGameUI::HideMenu>("OnlineGameUI.HideMenu");
    AddPlain<OnlineGameUI, &OnlineGameUI::ShowConnectingAnimation>("OnlineGameUI.ShowConnectingAnimation");
    AddPlain<OnlineGameUI, &OnlineGameUI::ShowClientInfoPanel>("OnlineGameUI.ShowClientInfoPanel");
    Add("OnlineGameUI.ShowInfoText", On<OnlineGameUI>([](OnlineGameUI& s, const Args& a) {
            // Any number of words is accepted; with none, the screen is given an empty text.
            s.ShowInfoText(Words(a));
            return std::string();
        }));
    Add("OnlineGameUI.HandlePlayServicesConnectionChange", On<OnlineGameUI>([](OnlineGameUI& s, const Args& a) {
            // The count is tested first, so a[0] is not read from an empty list. The match is
            // exact: "On" or "1" gets the message and the screen is left alone.
            if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) return std::string("expects on or off");
            s.HandlePlayServicesConnectionChange(a[0] == "on");
            return std::string();
        }));
    // "OnlineGameInvitationUI.Show Ann Lee": the dialog as an arriving invitation opens it.
    Add("OnlineGameInvitationUI.Show", On<OnlineGameInvitationUI>([](OnlineGameInvitationUI& d, const Args& a) {
            d.Show(Words(a));
            return std::string();
        }));
    AddPlain<OnlineGameInvitationUI, &OnlineGameInvitationUI::AcceptInvitation>("OnlineGameInvitationUI.AcceptInvitation");
    AddPlain<OnlineGameInvitationUI, &OnlineGameInvitationUI::DeclineInvitation>("OnlineGameInvitationUI.DeclineInvitation");
}

}  // namespace quenlit
