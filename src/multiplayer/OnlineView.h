// What online play shows and asks of the screens: the online play screen and its status,
// the invitation dialog, whether the main menu is up, and the connectivity test. The
// online play screen registers itself as the current World's `OnlineView`; while none is
// registered Instance() is null and nothing is shown.
#pragma once

#include <string>

namespace quenlit {

class OnlineView {
public:
    static OnlineView* Instance();
    virtual ~OnlineView() = default;

    virtual void Show() = 0;
    virtual bool isOpen() const = 0;
    virtual void HideInfoText() = 0;
    virtual void ShowConnectingAnimation() = 0;
    virtual void HideConnectingAnimation() = 0;
    virtual void HideClientInfoPanel() = 0;
    virtual void ShowInvitation(const std::string& inviterName) = 0;
    virtual bool mainMenuShowing() const = 0;
    virtual void TestInternetConnection() = 0;
};

}  // namespace quenlit
