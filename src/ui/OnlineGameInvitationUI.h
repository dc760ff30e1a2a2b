// The dialog offering an invitation that arrived through the games service, over whatever
// screen shows. Accepting clears a running game first (leaving its online room when it is
// a networked one), then opens the online play screen preparing the match. The inviter's
// name is shown as text, never read as markup.
#pragma once

#include <string>

#include "engine/Behaviour.h"

namespace engine {
class GameObject;
}

namespace quenlit {

class OnlineGameInvitationUI : public engine::Behaviour {
public:
    static OnlineGameInvitationUI* Instance();
    void Awake() override;
    void OnDestroy() override;

    void Show(const std::string& inviterName);
    bool isOpen() const;
    void AcceptInvitation();
    void DeclineInvitation();

    // The dialog's root; its first child holds "Text".
    engine::GameObject* panel = nullptr;

private:
    void Hide();
};

}  // namespace quenlit
