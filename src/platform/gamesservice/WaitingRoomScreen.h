// The service's waiting room: who is in the room the game set up so far and who was
// invited and has not come yet, while it waits for the rest. It closes by itself when the room connects or fails; its cancel button
// (like closing it) leaves the room.
#pragma once

#include "platform/gamesservice/ServiceScreen.h"

namespace quenlit::platform {

class WaitingRoomScreen : public ServiceScreen {
public:
    // Shows the room's participants as the service last reported them.
    void Refresh();
    // The room connected (or failed): the wait is over.
    void Done(bool connected);

protected:
    void OnOpened() override { Refresh(); }
    void OnCancelled() override;
};

}  // namespace quenlit::platform
