// The service's inbox: the invitations waiting for the player, oldest first, each with
// accept and decline. Accepting joins that room for the game and closes the screen;
// declining takes it off the list. It reloads when an invitation arrives or goes away.
// Closing it without accepting tells the game's room listener that no room came of it.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/gamesservice/GamesService.h"
#include "platform/gamesservice/ServiceScreen.h"

namespace quenlit::platform {

class InboxScreen : public ServiceScreen {
public:
    // False when there is no entry `index` showing.
    bool Accept(std::size_t index);
    bool Decline(std::size_t index);
    void Reload();
    const std::vector<ServiceInvitation>& invitations() const { return mInvitations; }

protected:
    void OnOpened() override { Reload(); }
    void OnCancelled() override;

private:
    std::vector<ServiceInvitation> mInvitations;
};

}  // namespace quenlit::platform
