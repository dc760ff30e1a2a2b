/*
 * Fills the inbox with one row per invitation and turns its buttons into accept or decline.
 * Buttons carry an index into mInvitations, so both handlers check it against the list before use.
 * Accepting ends the screen, while declining keeps it open and loads the list again.
 */
#include "platform/gamesservice/InboxScreen.h"

#include "engine/Widgets.h"
#include "platform/gamesservice/GamesServiceClient.h"

namespace quenlit::platform {

void InboxScreen::Reload() {
    GamesServiceClient* s = service();
    if (!s) return;
    LoadRows([s](auto done) { s->LoadInvitations(std::move(done)); }, mInvitations,
             [this](engine::GameObject& row, std::size_t i) {
                 if (auto* t = TextIn(row, "Name")) t->text = mInvitations[i].inviterName;
                 if (auto* b = ButtonIn(row, "AcceptButton")) b->AddListener([this, i] { Accept(i); });
                 if (auto* b = ButtonIn(row, "DeclineButton")) b->AddListener([this, i] { Decline(i); });
             },
             "No invitations for you right now.");
}

bool InboxScreen::Accept(std::size_t index) {
    GamesServiceClient* s = service();
    if (!s || index >= mInvitations.size()) return false;
    // The id is copied first, so the call after Finish() needs nothing from mInvitations.
    std::string id = mInvitations[index].id;
    Finish();
    s->AcceptFromInbox(id);
    return true;
}

bool InboxScreen::Decline(std::size_t index) {
    GamesServiceClient* s = service();
    if (!s || index >= mInvitations.size()) return false;
    std::uint64_t ticket = BeginLoad();
    s->DeclineInvitation(mInvitations[index].id, [this, ticket](const ServiceResult& r) {
        // An answer whose ticket is no longer current must leave the screen untouched, so this
        // check precedes every other step.
        if (!Current(ticket)) return;
        if (!r.ok) ShowError(Explain(r));
        Reload();
    });
    return true;
}

void InboxScreen::OnCancelled() {
    if (GamesServiceClient* s = service()) s->RoomScreenCancelled();
}

}  // namespace quenlit::platform
