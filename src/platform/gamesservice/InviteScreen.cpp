/*
 * Lists the player's friends and passes a chosen one on as the invitee for a new room. Adding a
 * friend never edits mFriends directly: a successful answer loads the whole list again, so the
 * rows follow what the service returns.
 */
#include "platform/gamesservice/InviteScreen.h"

#include <algorithm>

#include "engine/InputField.h"
#include "engine/Widgets.h"
#include "platform/gamesservice/GamesServiceClient.h"

namespace quenlit::platform {

void InviteScreen::Reload() {
    GamesServiceClient* s = service();
    if (!s) return;
    LoadRows([s](auto done) { s->LoadFriends(std::move(done)); }, mFriends,
             [this](engine::GameObject& row, std::size_t i) {
                 // The button keeps its own copy of the name rather than an index, so a changed
                 // mFriends cannot make it invite somebody else; Invite() looks the name up again
                 // and refuses one that has gone.
                 const std::string name = mFriends[i];
                 if (auto* t = TextIn(row, "Name")) t->text = name;
                 if (auto* b = ButtonIn(row, "InviteButton")) b->AddListener([this, name] { Invite(name); });
             },
             "No friends yet. Add one by name above.");
}

void InviteScreen::AddFriend() {
    GamesServiceClient* s = service();
    engine::InputField* field = FieldOf("FriendNameInputField");
    if (!s || !field) return;
    if (field->text().empty()) {
        ShowError("Enter the name of a player.");
        return;
    }
    std::uint64_t ticket = BeginLoad();
    s->AddFriend(field->text(), [this, ticket](const ServiceResult& r) {
        if (!Current(ticket)) return;
        if (!r.ok) {
            ShowError(Explain(r));
            return;
        }
        ShowError("");
        // The field is looked up again because this runs later, when the answer arrives.
        if (engine::InputField* f = FieldOf("FriendNameInputField")) f->SetText("", false);
        Reload();
    });
}

bool InviteScreen::Invite(const std::string& name) {
    GamesServiceClient* s = service();
    if (!s || std::find(mFriends.begin(), mFriends.end(), name) == mFriends.end()) return false;
    Finish();
    s->InviteToNewRoom({name});
    return true;
}

void InviteScreen::OnCancelled() {
    if (GamesServiceClient* s = service()) s->RoomScreenCancelled();
}

}  // namespace quenlit::platform
