/*
 * Shows who is in the room and who is still invited, rebuilding the whole list from the client at
 * each Refresh.
 */
#include "platform/gamesservice/WaitingRoomScreen.h"

#include "engine/Widgets.h"
#include "platform/gamesservice/GamesServiceClient.h"

namespace quenlit::platform {

void WaitingRoomScreen::Refresh() {
    GamesServiceClient* s = service();
    if (!s || !isOpen()) return;
    ClearRows();
    int joined = 0;
    for (const ServiceParticipant& p : s->RoomParticipants()) {
        engine::GameObject* row = AddRow();
        if (!row) break;
        if (engine::Text* t = TextIn(*row, "Name")) t->text = p.displayName;
        if (engine::Text* t = TextIn(*row, "State")) t->text = p.connected ? "joined" : "left";
        // Players who left keep their row but do not count: one joined and one left makes 1, so
        // the status still says waiting.
        joined += p.connected ? 1 : 0;
    }
    for (const std::string& name : s->RoomInvitees()) {
        engine::GameObject* row = AddRow();
        if (!row) break;
        if (engine::Text* t = TextIn(*row, "Name")) t->text = name;
        if (engine::Text* t = TextIn(*row, "State")) t->text = "invited";
    }
    if (engine::Text* status = TextOf("StatusText"))
        status->text = joined < 2 ? "Waiting for another player..." : "Everyone is here. Starting...";
}

// Closes the same way whatever the argument; going through Close instead would leave the room.
void WaitingRoomScreen::Done(bool) { Finish(); }

void WaitingRoomScreen::OnCancelled() {
    if (GamesServiceClient* s = service()) s->LeaveRoom();
}

}  // namespace quenlit::platform
