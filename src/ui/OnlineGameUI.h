// The online play screen. It shows a menu whose options follow the sign-in state (sign in
// while signed out; sign out, quick game, invite friends, invitations, achievements and
// leaderboards while signed in), a one-line status text in place of the menu while
// something is under way, a connecting animation while a room is set up, and a client
// information panel. The service's logic is OnlineGame's; this is its face.
#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "multiplayer/OnlineView.h"

namespace engine {
class GameObject;
}

namespace quenlit {

class OnlineGameUI : public engine::Behaviour, public OnlineView {
public:
    // One step of the connecting animation.
    static constexpr float CONNECTING_STEP_SECONDS = 0.15f;

    static OnlineGameUI* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;

    void Show() override;
    bool isOpen() const override;
    // Whether the child at `path` under the panel is showing ("ClientInfoPanel").
    bool IsChildOpen(const char* path) const;

    // Buttons.
    void SignIn();
    void SignOut();
    void QuickGame();
    void InviteFriends();
    void ShowInvitations();
    void Achievements();
    void Leaderboard();

    void ShowMenu();
    void HideMenu();
    void ShowInfoText(const std::string& text);
    void HideInfoText() override;
    void ShowConnectingAnimation() override;
    void HideConnectingAnimation() override;
    void ShowClientInfoPanel();
    void HideClientInfoPanel() override;
    // The invitation dialog, the main menu and the connectivity test, for online play.
    void ShowInvitation(const std::string& inviterName) override;
    bool mainMenuShowing() const override;
    void TestInternetConnection() override;
    void HandlePlayServicesConnectionChange(bool connected);

    // The screen's root: "MenuPanel" (with "SignInButton", "MiddlePanel", "BottomPanel" and
    // in it "SignOutButton"), "InfoPanel"/"Text", "ConnectingPanel"/"Dots" and "ClientInfoPanel".
    engine::GameObject* panel = nullptr;

private:
    void SetMenuOptions(bool signedIn);
    void HandleAdBannerVisibilityChange();
    void SetChildActive(const char* path, bool active);
    engine::GameObject* Child(const char* path) const;
    engine::Co ConnectingAnimation();

    engine::CoroutineId mAnimation = 0;
};

}  // namespace quenlit
