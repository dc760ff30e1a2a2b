/*
 * Keeps the record of this device's player and those of the other participants through setup,
 * match and leaving. StartMatchSetup picks the architecture and creates my own record,
 * OnParticipantConnected adds the others, StartMatch moves on to the setup screen, and the game
 * can start once the connected participants are ready. Local choices are stored and then announced
 * to the peers; a peer's announced choices are stored on its record and shown. My own record is
 * kept apart from the list of the others. LeaveMatch ends the connection of the technology in use
 * before Clear resets the shared state.
 */
#include "multiplayer/Multiplayer.h"

#include <algorithm>

#include "connectivity/Bluetooth.h"
#include "connectivity/WifiP2p.h"
#include "connectivity/WifiP2pUI.h"
#include "core/GameController.h"
#include "engine/Utf8.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Chat.h"
#include "multiplayer/MultiplayerColorPicker.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "multiplayer/OnlineGame.h"
#include "multiplayer/SetupView.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "util/Error.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"
#include "util/Toasts.h"

namespace quenlit {

namespace {

using M = MultiplayerMessage;

// Without a message layer the message is dropped with no error, so callers need no check of their
// own.
void SendToAll(int type, const MessagePairs& pairs) {
    if (auto* mc = MultiplayerCommunication::Instance()) mc->SendMessageToAll(type, pairs);
}

const char* TechnologyName(Multiplayer::Technology t) {
    switch (t) {
        case Multiplayer::Technology::Online: return "Online";
        case Multiplayer::Technology::Bluetooth: return "Bluetooth";
        case Multiplayer::Technology::Wifi: return "Wifi";
    }
    return "Unknown";
}

const char* StatusName(MultiplayerParticipant::Status s) {
    return s == MultiplayerParticipant::Status::Connected ? "Connected" : "Disconnected";
}

// The colour of a palette index: read from the picker's swatches when the scene has
// them (they are the table), else the palette itself.
engine::Color ColorOf(int index) {
    if (MultiplayerColorPicker* picker = MultiplayerColorPicker::Instance()) return picker->GetColorOnIndex(index);
    return MultiplayerColorPicker::PaletteColor(index);
}

void SetIgnoreInput(bool v) {
    if (GameController* gc = GameController::Instance()) gc->SetIgnoreInput(v);
}

engine::Text* TextOf(engine::GameObject* go) { return go ? go->GetComponent<engine::Text>() : nullptr; }

// Accepts null and a childless object, so the dialog lookups can chain it without checks.
engine::GameObject* FirstChild(engine::GameObject* go) { return go && go->childCount() > 0 ? go->GetChild(0) : nullptr; }

}  // namespace

Multiplayer* Multiplayer::Instance() { return engine::World::Current().Instance<Multiplayer>(); }

// The count has to match the number of listed records whose status is Connected, so the two are
// reset together.
void Multiplayer::Awake() {
    world().RegisterInstance(this);
    mParticipants.clear();
    mConnectedParticipantsCount = 0;
}

void Multiplayer::OnDestroy() { world().UnregisterInstance(this); }

// The Wi-Fi Direct bridge hears about pause and quit from here once it exists; nothing
// else of the match reacts to them.
void Multiplayer::OnApplicationPause(bool paused) {
    if (WifiP2p::Instance().isInitialized()) WifiP2p::Instance().OnPauseStatusChanged(paused);
}

void Multiplayer::OnApplicationQuit() {
    if (WifiP2p::Instance().isInitialized()) WifiP2p::Instance().ClearAll();
}

// The name is cleaned first so that the count and the cut work on the text that is returned. The
// ellipsis comes on top of the limit: a name one character too long is shown as
// MAX_SHOWN_NAME_LENGTH characters plus the ellipsis.
std::string Multiplayer::ShownName(const std::string& name) {
    std::string clean = engine::utf8::Clean(name);
    if (engine::utf8::Count(clean) <= MAX_SHOWN_NAME_LENGTH) return clean;
    return engine::utf8::Prefix(clean, MAX_SHOWN_NAME_LENGTH) + "\u2026";
}

std::string Multiplayer::PeerName(const std::string& name) {
    std::string clean = engine::utf8::Clean(name);
    // A name sits on one line wherever it is shown, and a peer must not be able to break it.
    for (char& ch : clean)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
    // Unlike in ShownName the cut leaves no ellipsis, since this form is stored on the record and
    // passed on to other devices.
    return engine::utf8::Count(clean) <= MAX_NAME_LENGTH ? clean : engine::utf8::Prefix(clean, MAX_NAME_LENGTH);
}

// The enum value doubles as the index of the slot; a value beyond the slots, or an empty slot,
// gives null. Ownership stays here, so the pointer is good only until SetTransport replaces that
// transport.
MessageTransport* Multiplayer::transport() const {
    auto index = static_cast<std::size_t>(technology);
    return index < mTransports.size() ? mTransports[index].get() : nullptr;
}

// Takes ownership and destroys the transport that held the slot before. For a technology without a
// slot the passed transport is simply destroyed.
void Multiplayer::SetTransport(Technology t, std::unique_ptr<MessageTransport> transport) {
    auto index = static_cast<std::size_t>(t);
    if (index < mTransports.size()) mTransports[index] = std::move(transport);
}

// Reports a missing record but still returns null, so callers test the result before using it.
MultiplayerParticipant* Multiplayer::myParticipant() {
    if (!mMyParticipant) Error("Multiplayer", "myParticipant", "myParticipant-null");
    return mMyParticipant.get();
}

void Multiplayer::SetMyParticipant(const MultiplayerParticipant& p) {
    // A new copy replaces the old record, so a pointer taken from myParticipant before this call
    // must not be used after it.
    mMyParticipant = std::make_unique<MultiplayerParticipant>(p);
    LogParticipant(*mMyParticipant);
}

// The server is the host itself; under any other role the first entry of the list is taken. That
// relies on a client adding the host before other participants and on the list keeping its order.
// An empty id means that no host could be named.
std::string Multiplayer::hostId() {
    if (communicationRole == CommunicationRole::Server) {
        if (!mMyParticipant) {
            Error("Multiplayer", "hostId", "my-participant-null");
            return {};
        }
        return mMyParticipant->id;
    }
    if (mParticipants.empty()) {
        Error("Multiplayer", "hostId", "participants-count-zero");
        return {};
    }
    return mParticipants.front().id;
}

// Disconnected records don't count, so a device that dropped out can't hold back the start. With
// no other participants the answer rests on my own flag alone, because all_of over an empty list
// is true.
bool Multiplayer::allParticipantsReadyToPlay() {
    if (!mMyParticipant || !mMyParticipant->readyToPlay) return false;
    return std::all_of(mParticipants.begin(), mParticipants.end(), [](const MultiplayerParticipant& p) {
        return p.status != MultiplayerParticipant::Status::Connected || p.readyToPlay;
    });
}

bool Multiplayer::isConnectionProblemDialogActive() const { return connectionProblemPanel && connectionProblemPanel->activeSelf(); }

bool Multiplayer::isHostConnectionInfoPanelActive() const { return hostConnectionInfoPanel && hostConnectionInfoPanel->activeSelf(); }

// Expects the technology and the role to be set already: the first selects the branch, the second
// feeds the player number in CreateMyParticipant. The message layer is configured before my own
// record is created.
void Multiplayer::StartMatchSetup() {
    state = State::MatchSetup;
    // Every match orders its messages; only the local links confirm them themselves.
    auto setUpLayer = [](CommunicationArchitecture architecture, bool confirm, Multiplayer& mp) {
        // Set even when there is no message layer, since the connect and disconnect handling of
        // this class reads it too.
        mp.communicationArchitecture = architecture;
        if (MultiplayerCommunication* mc = MultiplayerCommunication::Instance()) {
            mc->SetReliable(true);
            mc->SetRequestMessageConfirmation(confirm);
        }
    };
    switch (technology) {
        case Technology::Online:
            setUpLayer(CommunicationArchitecture::PeerToPeer, false, *this);
            myIdChecked = true;
            CreateMyParticipant(OnlineGame::Instance().GetMyId(), OnlineGame::Instance().GetMyName());
            break;
        case Technology::Bluetooth:
            setUpLayer(CommunicationArchitecture::ClientServer, true, *this);
            CreateMyParticipant(Bluetooth::Instance().myAddress(), Bluetooth::Instance().myName());
            break;
        case Technology::Wifi:
            setUpLayer(CommunicationArchitecture::ClientServer, true, *this);
            CreateMyParticipant(WifiP2p::Instance().myAddress(), WifiP2p::Instance().myName());
            break;
        default: Error("Multiplayer", "StartMatch", "unknown-game-type"); break;
    }
}

// Builds my own record, gives it a player number and only then a colour, as SetMyParticipantColor
// refuses a record whose player is 0. An empty id is reported but still used, while an empty name
// is replaced by the saved one.
void Multiplayer::CreateMyParticipant(const std::string& id, const std::string& name) {
    std::string myName = name;
    if (id.empty()) Error("Multiplayer", "CreateMyParticipant", "myParticipantId-empty");
    if (myName.empty()) {
        Error("Multiplayer", "CreateMyParticipant", "myParticipantName-empty");
        myName = Prefs::Load(PREF_MULTIPLAYER_MY_PARTICIPANT_NAME, PREF_MULTIPLAYER_MY_PARTICIPANT_NAME_DEFAULT);
    }
    mMyParticipant = std::make_unique<MultiplayerParticipant>(id, myName, MultiplayerParticipant::Status::Connected);
    mMyParticipant->lastMessageId = 0;
    // The host, and online the first of the room's participants, plays 1; a joining device 2.
    mMyParticipant->selectedPlayerId = communicationRole == CommunicationRole::Client ? 2 : 1;
    // With ids A and B in the room, in that order, A keeps 1 and B gets 2. An empty room leaves
    // the number that came from the role.
    if (technology == Technology::Online) {
        std::vector<platform::ServiceParticipant> room = OnlineGame::Instance().GetParticipants();
        if (!room.empty() && room.front().id != id) mMyParticipant->selectedPlayerId = 2;
    }
    int player = mMyParticipant->selectedPlayerId;
    if (SetupView* setup = SetupView::Instance()) setup->SetOnlineGamePlayerName(player, ShownName(myName));
    LogParticipant(*mMyParticipant);
    // A saved colour wins over the default, which depends on the player number. The last argument
    // keeps the colour local, so no colour message goes out from here.
    SetMyParticipantColor(Prefs::Load(PREF_ONLINE_GAME_PLAYER_COLOR_INDEX, player == 1 ? PREF_ONLINE_GAME_PLAYER_COLOR_INDEX_PLAYER_1_DEFAULT
                                                                                       : PREF_ONLINE_GAME_PLAYER_COLOR_INDEX_PLAYER_2_DEFAULT),
                          false);
}

void Multiplayer::StartMatch() {
    state = State::Connected;
    // Only the server role announces the start; under any other role the remaining steps run on
    // this device alone.
    if (communicationRole == CommunicationRole::Server) SendToAll(M::TYPE_HOST_STARTS_MATCH, {});
    if (SetupView* setup = SetupView::Instance()) setup->Show();
    if (Chat* chat = Chat::Instance()) chat->SetPanelVisibility(true);
}

// My flag is set before the test because allParticipantsReadyToPlay looks at my own readiness too.
// If a connected peer is not ready yet, this call has just announced me and starts nothing.
void Multiplayer::SetMyParticipantReadyToPlay() {
    MultiplayerParticipant* me = myParticipant();
    if (!me) return;
    me->readyToPlay = true;
    LogParticipant(*me);
    SendToAll(M::TYPE_PARTICIPANT_READY, {{M::PARTICIPANT_ID, me->id}});
    if (allParticipantsReadyToPlay()) {
        if (GameController* gc = GameController::Instance()) gc->StartGame();
        Analytics::LogEvent(std::string("Multiplayer-") + TechnologyName(technology), "StartGame", "");
    }
}

// The full name is stored, saved and sent; the setup screen gets the shortened form. The record is
// changed before InformAboutMyParticipantName runs, since that reads the name from there.
void Multiplayer::SetMyParticipantName(const std::string& name) {
    MultiplayerParticipant* me = myParticipant();
    if (!me) return;
    me->name = name;
    LogParticipant(*me);
    Prefs::Save(PREF_MULTIPLAYER_MY_PARTICIPANT_NAME, name);
    if (SetupView* setup = SetupView::Instance()) setup->SetPlayerName(me->selectedPlayerId, ShownName(name));
    InformAboutMyParticipantName();
}

// Choosing a player also chooses its colour, and the index travels in the same message instead of
// one of its own. Id 0 means no player: the colour index becomes -1 and is left out of the
// message.
void Multiplayer::SetMyParticipantSelectedId(int id) {
    MultiplayerParticipant* me = myParticipant();
    if (!me) return;
    me->selectedPlayerId = id;
    if (id != 0) {
        // The player number must be on the record by now, or SetMyParticipantColor would refuse
        // the colour. The saved colour is looked up by player number, with the default of that
        // number behind it.
        SetMyParticipantColor(Prefs::Load(MultiplayerParticipantColorIndexKey(id), GetDefaultColorIndex(id)), false);
    } else {
        me->colorIndex = -1;
    }
    LogParticipant(*me);
    MessagePairs pairs{{M::PARTICIPANT_ID, me->id}, {M::PARTICIPANT_SELECTED_PLAYER_ID, M::FormatInt(me->selectedPlayerId)}};
    if (id > 0) pairs.push_back({M::PARTICIPANT_COLOR_INDEX, M::FormatInt(me->colorIndex)});
    SendToAll(M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID, pairs);
}

void Multiplayer::SetMyParticipantColor(int colorIndex, bool informOthers) {
    MultiplayerParticipant* me = myParticipant();
    if (!me) return;
    // A colour belongs to a player, so it is refused while none is chosen; the record, the picker
    // and the setup screen stay as they were.
    if (me->selectedPlayerId == 0) {
        Error("Multiplayer", "SetMyParticipantColor", "selectedPlayerId-zero");
        return;
    }
    me->colorIndex = colorIndex;
    if (MultiplayerColorPicker* picker = MultiplayerColorPicker::Instance()) picker->SetSelectedIndex(colorIndex);
    me->color = ColorOf(colorIndex);
    if (SetupView* setup = SetupView::Instance()) setup->SetOnlineGamePlayerColor(me->selectedPlayerId, me->color);
    LogParticipant(*me);
    // Comes last, as the message is built from the record that was just changed.
    if (informOthers) InformAboutMyParticipantColor();
}

int Multiplayer::GetDefaultColorIndex(int player) { return MultiplayerParticipantColorIndexDefault(player); }

void Multiplayer::InformAboutMyParticipantName() {
    MultiplayerParticipant* me = myParticipant();
    if (!me) return;
    SendToAll(M::TYPE_PARTICIPANT_NAME, {{M::PARTICIPANT_ID, me->id}, {M::PARTICIPANT_NAME, me->name}});
}

// The player number goes along with the colour so that a receiver whose record for me still has
// player 0 can fill it in, as SetParticipantColorIndex does.
void Multiplayer::InformAboutMyParticipantColor() {
    MultiplayerParticipant* me = myParticipant();
    if (!me) return;
    SendToAll(M::TYPE_PARTICIPANT_COLOR, {{M::PARTICIPANT_ID, me->id},
                                          {M::PARTICIPANT_SELECTED_PLAYER_ID, M::FormatInt(me->selectedPlayerId)},
                                          {M::PARTICIPANT_COLOR_INDEX, M::FormatInt(me->colorIndex)}});
}

// Searches the others only, not my own record. The pointer leads into the list, so it must not be
// used once that record is erased or the list is cleared.
MultiplayerParticipant* Multiplayer::FindOther(const std::string& participantId) {
    for (auto& p : mParticipants)
        if (p.id == participantId) return &p;
    return nullptr;
}

void Multiplayer::SetParticipantSelectedPlayer(const std::string& participantId, int selectedPlayerId) {
    // Only the other participants: what a peer announces never rewrites my own record.
    MultiplayerParticipant* p = FindOther(participantId);
    if (!p) {
        Error("Multiplayer", "SetParticipantSelectedPlayer", "participant-null");
        return;
    }
    // The rows follow the stored colour indexes and not the player numbers, so the result is the
    // same before and after the assignment below.
    if (p->selectedPlayerId > 0) DisableParticipantsColors();
    p->selectedPlayerId = selectedPlayerId;
    LogParticipant(*p);
}

// First gives up my own choice, which also announces player 0 for me, and then reports the
// conflict with the participant and number passed in.
void Multiplayer::ParticipantSelectedPlayerConflict(const std::string& participantId, int selectedPlayerId) {
    SetMyParticipantSelectedId(0);
    SendToAll(M::TYPE_PARTICIPANT_SELECTED_PLAYER_ID_CONFLICT,
              {{M::PARTICIPANT_ID, participantId}, {M::PARTICIPANT_SELECTED_PLAYER_ID, M::FormatInt(selectedPlayerId)}});
}

// The peer's name goes through PeerName before it is stored. The setup screen takes names by
// player number, so it is updated only when the participant has one.
void Multiplayer::SetParticipantName(const std::string& participantId, const std::string& name) {
    MultiplayerParticipant* p = FindOther(participantId);
    if (!p) {
        Error("Multiplayer", "SetParticipantName", "participant-null");
        return;
    }
    p->name = PeerName(name);
    LogParticipant(*p);
    if (p->selectedPlayerId > 0)
        if (SetupView* setup = SetupView::Instance()) setup->SetOnlineGamePlayerName(p->selectedPlayerId, ShownName(p->name));
    // A Wi-Fi Direct peer is listed under its address until its name arrives.
    if (technology == Technology::Wifi && state == State::MatchSetup)
        if (WifiP2pUI* screen = WifiP2pUI::Instance()) screen->RenameParticipant(participantId, p->name);
}

void Multiplayer::SetParticipantColorIndex(const std::string& participantId, int selectedPlayerId, int index) {
    MultiplayerParticipant* p = FindOther(participantId);
    if (!p) {
        Error("Multiplayer", "SetParticipantColorIndex", "participant-null");
        return;
    }
    // A peer's index off the palette would name no row (and could overflow the row sum).
    if (index < 1 || index > MultiplayerColorPicker::COLOR_COUNT) {
        Error("Multiplayer", "SetParticipantColorIndex", "colorIndex-out-of-range");
        return;
    }
    // A colour may arrive before the player choice, and the number sent with it then fills the
    // gap. A record at player 0 that gets player 2 and colour 5 first becomes player 2 and then
    // takes colour 5. Without a positive number the colour is dropped.
    if (p->selectedPlayerId == 0) {
        Error("Multiplayer", "SetParticipantColorIndex", "participant-selectedPlayerId-zero");
        if (selectedPlayerId <= 0) {
            Error("Multiplayer", "SetParticipantColorIndex", "selectedPlayerId-zero");
            return;
        }
        SetParticipantSelectedPlayer(participantId, selectedPlayerId);
        p = FindOther(participantId);
        if (!p) return;
    }
    p->colorIndex = index;
    p->color = ColorOf(index);
    LogParticipant(*p);
    // Runs after the new index is stored, since the rows to lock are read from the records. The
    // row of the previous colour opens again unless another participant holds a colour in it.
    DisableParticipantsColors();
    if (SetupView* setup = SetupView::Instance()) setup->SetOnlineGamePlayerColor(p->selectedPlayerId, p->color);
}

// Goes through the send to all, with the participant concerned also named under MESSAGE_TO.
void Multiplayer::ParticipantColorConflict(const std::string& participantId) {
    SendToAll(M::TYPE_PARTICIPANT_COLOR_CONFLICT, {{M::PARTICIPANT_ID, participantId}, {M::MESSAGE_TO, participantId}});
}

// Asking for a rematch counts as being ready, so my flag is set before the test. If the connected
// peers are ready already, the rematch begins here; otherwise this call only leaves the request
// with them.
void Multiplayer::RematchRequest() {
    MultiplayerParticipant* me = myParticipant();
    if (!me) return;
    me->readyToPlay = true;
    LogParticipant(*me);
    SendToAll(M::TYPE_REMATCH_REQUEST, {{M::PARTICIPANT_ID, me->id}});
    if (allParticipantsReadyToPlay())
        if (GameController* gc = GameController::Instance()) gc->Rematch();
}

// A known id keeps its record, with player number, colour and ready flag; the name, message
// counter and status are brought up to date. With 12 on the counter, a notice carrying 7 leaves 12
// and one carrying 15 raises it to 15. The connected count goes up only when the status changes,
// so a repeated notice isn't counted twice.
void Multiplayer::OnParticipantConnected(const std::string& participantId, const std::string& name, int lastMessageId) {
    // The same device announced twice (a repeated or relayed notice) stays one record: a
    // second one would never become ready and would hold back the start for ever.
    if (MultiplayerParticipant* known = FindOther(participantId)) {
        known->name = PeerName(name);
        // A late or repeated notice must not wind the counter back: the next message would
        // then be held behind ids already handled.
        known->lastMessageId = std::max(known->lastMessageId, lastMessageId);
        if (known->status != MultiplayerParticipant::Status::Connected) {
            known->status = MultiplayerParticipant::Status::Connected;
            ++mConnectedParticipantsCount;
        }
        LogParticipant(*known);
        return;
    }
    MultiplayerParticipant p(participantId, PeerName(name), MultiplayerParticipant::Status::Connected);
    p.lastMessageId = lastMessageId;
    p.selectedPlayerId = mMyParticipant && mMyParticipant->selectedPlayerId == 1 ? 2 : 1;
    // A client's first participant is the host (player 1); every other one it hears of is
    // a client like itself, which plays 2 until it says otherwise.
    if (communicationArchitecture == CommunicationArchitecture::ClientServer && communicationRole == CommunicationRole::Client &&
        !mParticipants.empty())
        p.selectedPlayerId = 2;
    // New records go to the end because hostId takes the first entry as the host on a client.
    mParticipants.push_back(p);
    ++mConnectedParticipantsCount;
    LogParticipant(mParticipants.back());
    // The first other participant is the opponent the game will show: name it on the setup
    // screen at once, as this device's own name is.
    if (mParticipants.size() == 1)
        if (SetupView* setup = SetupView::Instance()) setup->SetOnlineGamePlayerName(p.selectedPlayerId, ShownName(p.name));
}

// Looks through my own record as well as the others, unlike the setters for name and colour. It
// only stores the flag and doesn't start the game.
void Multiplayer::OnParticipantReady(const std::string& participantId) {
    MultiplayerParticipant* p = GetParticipant(participantId);
    if (!p) {
        Error("Multiplayer", "OnParticipantReady", "participant-null");
        return;
    }
    p->readyToPlay = true;
    LogParticipant(*p);
}

void Multiplayer::OnParticipantDisconnected(const std::string& participantId) {
    MultiplayerParticipant* p = FindOther(participantId);
    // A repeated notice ends here, so one drop lowers the count once and shows one toast.
    if (!p || p->status == MultiplayerParticipant::Status::Disconnected) return;
    p->status = MultiplayerParticipant::Status::Disconnected;
    --mConnectedParticipantsCount;
    LogParticipant(*p);
    // Both values are copied while the record is certain to exist; erasing it or leaving the match
    // further down destroys it.
    const std::string id = p->id;
    const bool hadPlayer = p->selectedPlayerId > 0;
    if (Toasts* toast = Toasts::Instance()) toast->Show(ShownName(p->name) + " has left", Toasts::DURATION_SHORT);
    if (auto* mc = MultiplayerCommunication::Instance()) mc->ClearDisconnectedParticipantMessageQueue(id);

    // The host of a client-server match passes the news on to the devices still connected. The
    // count was already lowered above, so zero means that nobody is left to tell.
    if (communicationArchitecture == CommunicationArchitecture::ClientServer && communicationRole == CommunicationRole::Server &&
        mConnectedParticipantsCount > 0)
        SendToAll(M::TYPE_PARTICIPANT_DISCONNECTED, {{M::PARTICIPANT_ID, id}});

    // Before the match starts a device that went is simply gone from the connection screen.
    if (state == State::MatchSetup && (technology == Technology::Bluetooth || technology == Technology::Wifi)) {
        // With its record erased, a device that connects again is added as a new participant
        // instead of reviving the old entry. The count was lowered above and must not be lowered
        // again here.
        auto it = std::find_if(mParticipants.begin(), mParticipants.end(), [&](const MultiplayerParticipant& q) { return q.id == id; });
        if (it != mParticipants.end()) {
            LogParticipant(*it, "Removed");
            mParticipants.erase(it);
        }
        return;
    }
    // A client-server match can't go on without its host. On a client that is the first record,
    // which is still listed here because a drop outside the local setup changes only its status.
    if (communicationArchitecture == CommunicationArchitecture::ClientServer && id == hostId()) {
        LeaveMatch();
        return;
    }
    // False means that the match has been left and the records cleared, so nothing below may run.
    if (!CheckMinParticipantsCount()) return;

    GameController* gc = GameController::Instance();
    // A missing controller counts as not running. A running game is left to go on without touching
    // the colour rows or starting again.
    bool running = gc && gc->gameState == GameController::GameState::Running;
    if (!running && hadPlayer) DisableParticipantsColors();
    if (!running && allParticipantsReadyToPlay()) {
        if (gc) gc->StartGame();
        Analytics::LogEvent("Multiplayer", "StartGame", "");
    }
}

MultiplayerParticipant* Multiplayer::GetParticipant(const std::string& participantId) {
    if (MultiplayerParticipant* p = FindOther(participantId)) return p;
    if (mMyParticipant && mMyParticipant->id == participantId) return mMyParticipant.get();
    return nullptr;
}

// May be called again while the dialog is open. The comparison comes before the text and
// visibility are overwritten, so the log gets an entry when something changed, or when there is no
// label to compare with.
void Multiplayer::ShowConnectionProblemDialog(const std::string& text) {
    engine::GameObject* body = FirstChild(connectionProblemPanel);
    engine::Text* label = TextOf(body ? body->Find("Text") : nullptr);
    bool changed = !isConnectionProblemDialogActive() || !label || label->text != text;
    if (label) {
        // The waited-for names are in bold; the message layer makes peer names tag-proof
        // before they reach this text.
        label->richText = true;
        label->text = text;
    }
    if (connectionProblemPanel) connectionProblemPanel->SetActive(true);
    SetIgnoreInput(true);
    if (changed) world().Log("dialog", {{"name", "connectionProblemPanel"}, {"text", text}, {"visible", true}});
}

// May be called with no dialog showing: input is released either way, but the log entry is written
// only if the dialog was open. That state is read first, since SetActive(false) changes it.
void Multiplayer::HideConnectionProblemDialog() {
    bool wasActive = isConnectionProblemDialogActive();
    if (connectionProblemPanel) connectionProblemPanel->SetActive(false);
    SetIgnoreInput(false);
    if (wasActive) {
        engine::GameObject* body = FirstChild(connectionProblemPanel);
        engine::Text* label = TextOf(body ? body->Find("Text") : nullptr);
        world().Log("dialog", {{"name", "connectionProblemPanel"}, {"text", label ? label->text.get() : std::string()}, {"visible", false}});
    }
}

// The panel's first child is its body, which holds the container of the rows. If a level is
// missing the result is null, which the callers treat as having no rows.
engine::GameObject* Multiplayer::HostParticipantsRoot() const {
    engine::GameObject* body = FirstChild(hostConnectionInfoPanel);
    return body ? body->Find("Participants") : nullptr;
}

// Joins the labels of the rows for the log, so rows A and B give A, a line break and B. Rows
// without a text component are skipped.
std::string Multiplayer::HostConnectionInfoText() const {
    std::string text;
    if (engine::GameObject* root = HostParticipantsRoot())
        for (std::size_t i = 0; i < root->childCount(); ++i)
            if (engine::Text* t = TextOf(root->GetChild(i))) text += (text.empty() ? "" : "\n") + t->text.get();
    return text;
}

void Multiplayer::ShowHostConnectionInfoPanel() {
    if (engine::GameObject* root = HostParticipantsRoot()) {
        // Rows of an earlier showing are removed from the last to the first, so the indexes still
        // to visit stay right even if a child leaves its parent at once.
        for (std::size_t i = root->childCount(); i-- > 0;) engine::Destroy(root->GetChild(i));
        if (participantInfoTemplate)
            for (const MultiplayerParticipant& p : mParticipants) {
                engine::GameObject* row = participantInfoTemplate.Instantiate(*root);
                if (engine::Text* t = TextOf(row)) {
                    // A name comes from a peer, so tags inside it are shown as they are and not
                    // applied.
                    t->richText = false;
                    t->text = ShownName(p.name);
                }
            }
    }
    if (hostConnectionInfoPanel) hostConnectionInfoPanel->SetActive(true);
    SetIgnoreInput(true);
    world().Log("dialog", {{"name", "hostConnectionInfoPanel"}, {"text", HostConnectionInfoText()}, {"visible", true}});
}

// Rows carry no id, so the row is found by its text. The name must go through ShownName as it did
// when the row was made, or a shortened name would not match. The first match swaps its spinner
// for the image and ends the search.
void Multiplayer::SetHostConnectionInfoPanelParticipantConnected(const MultiplayerParticipant& participant) {
    engine::GameObject* root = HostParticipantsRoot();
    if (!root) return;
    const std::string shown = ShownName(participant.name);
    for (std::size_t i = 0; i < root->childCount(); ++i) {
        engine::GameObject* row = root->GetChild(i);
        engine::Text* t = TextOf(row);
        if (!t || t->text != shown) continue;
        if (engine::GameObject* spinner = row->Find("Spinner")) spinner->SetActive(false);
        if (engine::GameObject* image = row->Find("Image")) image->SetActive(true);
        world().Log("dialog", {{"name", "hostConnectionInfoPanel"}, {"text", HostConnectionInfoText()}, {"visible", isHostConnectionInfoPanelActive()},
                               {"connected", shown}});
        return;
    }
}

// The rows stay in place when the panel is hidden, so their text can still be logged; the next
// showing replaces them.
void Multiplayer::HideHostConnectionInfoPanel() {
    bool wasActive = isHostConnectionInfoPanelActive();
    if (hostConnectionInfoPanel) hostConnectionInfoPanel->SetActive(false);
    SetIgnoreInput(false);
    if (wasActive) world().Log("dialog", {{"name", "hostConnectionInfoPanel"}, {"text", HostConnectionInfoText()}, {"visible", false}});
}

// With fewer than two records there is no third device to tell about. Each participant adds three
// pairs under the same keys, so their order is what separates one participant from the next: three
// participants give nine pairs plus the addressee. The list goes out whole, without leaving out
// the receiver's own record.
void Multiplayer::InformAfterNewConnect(const std::string& participantId) {
    if (mParticipants.size() < 2) return;
    MessagePairs pairs;
    for (const MultiplayerParticipant& p : mParticipants) {
        pairs.push_back({M::PARTICIPANT_ID, p.id});
        pairs.push_back({M::PARTICIPANT_NAME, p.name});
        pairs.push_back({M::PARTICIPANT_LAST_MESSAGE_ID, M::FormatInt(p.lastMessageId)});
    }
    pairs.push_back({M::MESSAGE_TO, participantId});
    if (auto* mc = MultiplayerCommunication::Instance()) mc->SendMessage(participantId, M::TYPE_PARTICIPANTS_INFO, pairs);
}

// Ends the connection first, then clears the match state, and asks for the advertisement last.
// Afterwards the participant list is empty, so a caller must not use pointers into it and should
// return at once.
void Multiplayer::LeaveMatch() {
    switch (technology) {
        case Technology::Bluetooth:
            Bluetooth::Instance().LeaveMatch();
            Bluetooth::Instance().Clear();
            break;
        case Technology::Wifi:
            WifiP2p::Instance().Disconnect();
            WifiP2p::Instance().Clear();
            break;
        case Technology::Online:
            OnlineGame::Instance().LeaveRoom();
            OnlineGame::Instance().Clear();
            break;
        default: Error("Multiplayer", "LeaveMatch", "unknown-game-type"); break;
    }
    Clear();
    Ads::ShowInterstitialAd();
}

// Resets the match state but keeps my own record, which CreateMyParticipant replaces at the next
// setup, and the transports.
void Multiplayer::Clear() {
    if (auto* mc = MultiplayerCommunication::Instance()) mc->Clear();
    if (GameController* gc = GameController::Instance()) gc->Clear();
    if (Chat* chat = Chat::Instance()) chat->Clear();
    // Logged before the list is emptied, because the entries are written from the records.
    for (const MultiplayerParticipant& p : mParticipants) LogParticipant(p, "Removed");
    mParticipants.clear();
    mConnectedParticipantsCount = 0;
    if (MultiplayerColorPicker* picker = MultiplayerColorPicker::Instance(); picker && picker->isOpen()) {
        // Back to the colour it opened with; closing reports that to its callback.
        picker->Cancel();
    }
    // Each hide call switches the input back on even if its dialog is closed, so it is made only
    // for a dialog that is showing.
    if (isConnectionProblemDialogActive()) HideConnectionProblemDialog();
    if (isHostConnectionInfoPanelActive()) HideHostConnectionInfoPanel();
    communicationRole = CommunicationRole::None;
    state = State::StandBy;
    myIdChecked = false;
}

// Logs the connection status; code that takes a record off the list passes "Removed" to the other
// overload instead.
void Multiplayer::LogParticipant(const MultiplayerParticipant& p) const { LogParticipant(p, StatusName(p.status)); }

void Multiplayer::LogParticipant(const MultiplayerParticipant& p, const char* status) const {
    world().Log("participant", {{"id", p.id},
                                {"name", p.name},
                                {"player", p.selectedPlayerId},
                                {"color", p.colorIndex},
                                {"status", status},
                                {"ready", p.readyToPlay}});
}

// The count leaves out this device, so one connected peer is enough. After the game has ended the
// match stays open even with nobody left. Otherwise, at zero, this leaves the match and clears the
// records before it returns false.
bool Multiplayer::CheckMinParticipantsCount() {
    GameController* gc = GameController::Instance();
    if ((gc && gc->gameState == GameController::GameState::Ended) || mConnectedParticipantsCount > 0) return true;
    LeaveMatch();
    return false;
}

void Multiplayer::DisableParticipantsColors() {
    MultiplayerColorPicker* picker = MultiplayerColorPicker::Instance();
    if (!picker) return;
    // Opening all rows and locking them anew frees a colour that was given up, with no need to
    // track what changed.
    picker->EnableAllRows();
    const std::string myId = mMyParticipant ? mMyParticipant->id : std::string();
    for (const MultiplayerParticipant& p : mParticipants) {
        // A participant without a colour yet holds no row.
        if (p.id == myId || p.colorIndex < 1 || p.colorIndex > MultiplayerColorPicker::COLOR_COUNT) continue;
        picker->DisableRow(MultiplayerColorPicker::RowOf(p.colorIndex));
    }
}

}  // namespace quenlit
