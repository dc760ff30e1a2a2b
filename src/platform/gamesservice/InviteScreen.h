// The service's invitation screen: the player's friends, each with an invite button, and
// a field to add a friend by name. Inviting creates the room the game asked for and
// closes the screen; closing it without inviting tells the game's room listener that no
// room came of it.
#pragma once

#include <string>
#include <vector>

#include "platform/gamesservice/ServiceScreen.h"

namespace quenlit::platform {

class InviteScreen : public ServiceScreen {
public:
    void AddFriend();
    // False when `name` is not in the list showing.
    bool Invite(const std::string& name);
    void Reload();
    const std::vector<std::string>& friends() const { return mFriends; }

protected:
    void OnOpened() override { Reload(); }
    void OnCancelled() override;

private:
    std::vector<std::string> mFriends;
};

}  // namespace quenlit::platform
