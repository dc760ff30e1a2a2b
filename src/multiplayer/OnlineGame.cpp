/*
 * Puts the games service and the match in touch. A request for a room sets up the state in
 * Multiplayer first and then calls the service with this object as listener; the service's
 * callbacks later register the opponents, start the match or wind it down. Multiplayer::state is
 * the thread through it all: MatchSetup while a room is sought, LeavingMatch while it is being
 * left, StandBy once out. Received bytes pass a membership check before they go on as text to
 * MultiplayerCommunication. The service, match and view are looked up at use and may be absent.
 */
#include "multiplayer/OnlineGame.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>

#include "core/EventHandler.h"
#include "core/GameController.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "services/Analytics.h"
#include "multiplayer/OnlineView.h"
#include "util/Error.h"
#include "util/Prefs.h"
#include "util/Toasts.h"

namespace quenlit {

namespace {

// Reports keep the class name the maker's error list has always used for online play.
constexpr const char* kClass = "OnlineGameManager";
constexpr const char* kAnalytics = "OnlineGame";

using platform::GamesService;
using platform::ServiceParticipant;

GamesService* Service() { return GamesService::Instance(); }

// The `what` field goes first and the extra fields follow in the order given.
void Note(const char* what, std::vector<engine::LogField> more = {}) {
    std::vector<engine::LogField> fields{{"what", std::string(what)}};
    for (auto& f : more) fields.push_back(std::move(f));
    engine::World::Current().Log("online", std::move(fields));
}

// Ids "a" and "b" give "a,b"; an empty list gives the empty string.
std::string Joined(const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids) out += (out.empty() ? "" : ",") + id;
    return out;
}

void ShowToast(const char* text, int duration) {
    if (Toasts* t = Toasts::Instance()) t->Show(text, duration);
}

// Without a Multiplayer the change is dropped, so callers need no check of their own.
void SetMatchState(Multiplayer::State s) {
    if (Multiplayer* mp = Multiplayer::Instance()) mp->state = s;
}

void SetRole(Multiplayer::CommunicationRole r) {
    if (Multiplayer* mp = Multiplayer::Instance()) mp->communicationRole = r;
}

// A missing view counts as the menu not showing, so OnLeftRoom does not stop on that account.
bool MainMenuShowing() {
    OnlineView* view = OnlineView::Instance();
    return view && view->mainMenuShowing();
}

void TestInternetConnection() {
    if (OnlineView* view = OnlineView::Instance()) view->TestInternetConnection();
}

// __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. When it reports a
// non-zero status, the raw typeid name is used instead.
std::string TypeName(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
}

}  // namespace

// mStarted is set before Start() runs, so a call back into Instance() during the start gets this
// object and does not start it a second time, which would also add a second sign-in handler.
OnlineGame& OnlineGame::Instance() {
    OnlineGame& game = engine::World::Current().Local<OnlineGame>();
    if (!game.mStarted) {
        game.mStarted = true;
        game.Start();
    }
    return game;
}

void OnlineGame::Start() {
    mWaitingRoomUIShowed = false;
    if (GamesService* s = Service())
        s->AddSignInHandler([this](bool signedIn) { OnServiceSignIn(signedIn); });
    // Keeps the preference as it was at start. Later sign-ins and sign-outs rewrite the preference
    // but not this field.
    mAuthOnStart = Prefs::Load(GOOGLE_PLUS_AUTO_SIGN_IN, 0) == 1;
    if (mAuthOnStart) Authenticate(true);
}

bool OnlineGame::Authenticated() const {
    GamesService* s = Service();
    return s && s->IsSignedIn();
}

// --- sign-in ---

void OnlineGame::Authenticate(bool silent) {
    // A request made while signed in, or while another is running, is dropped: no event is raised
    // and no preference changes.
    if (Authenticated() || mAuthenticating) return;
    GamesService* s = Service();
    if (!s) {
        // A missing service takes the same path as a refused sign-in: toast, preference set to 0
        // and the connection event with false.
        OnAuthenticated(silent, platform::ServiceResult::Failure("service-unavailable"));
        return;
    }
    ListenForInvitations();
    // Set before the call: if the result came back inside it, setting the flag afterwards would
    // leave it true and block later sign-ins. While it is true OnServiceSignIn also keeps quiet,
    // so one sign-in is not reported twice.
    mAuthenticating = true;
    s->Authenticate(silent, [this, silent](const platform::ServiceResult& r) { OnAuthenticated(silent, r); });
}

void OnlineGame::ListenForInvitations() {
    if (GamesService* s = Service())
        s->SetInvitationHandler([this](const platform::ServiceInvitation& inv, bool autoAccept) { OnInvitationReceived(inv, autoAccept); });
}

void OnlineGame::OnAuthenticated(bool silent, const platform::ServiceResult& result) {
    mAuthenticating = false;
    if (result.ok) {
        ListenForInvitations();
        Prefs::Save(GOOGLE_PLUS_AUTO_SIGN_IN, 1);
        Note("signed-in", {{"silent", silent}});
        EventHandler::OnPlayServicesConnectionChange(true);
        return;
    }
    ShowToast("Sign in failed", Toasts::DURATION_SHORT);
    // With 0 saved, the next start makes no silent attempt until a sign-in has succeeded again.
    Prefs::Save(GOOGLE_PLUS_AUTO_SIGN_IN, 0);
    Note("sign-in-failed", {{"silent", silent}, {"error", result.error}});
    EventHandler::OnPlayServicesConnectionChange(false);
    // The toast above appears for silent failures too; the connection test is kept for a sign-in
    // that was not silent.
    if (!silent) TestInternetConnection();
    Analytics::LogEvent(kAnalytics, "AuthenticateFailed", "");
}

void OnlineGame::OnServiceSignIn(bool signedIn) {
    // Our own sign-in and sign-out report themselves; this is the service changing its mind.
    if (mAuthenticating || mSigningOut) return;
    if (signedIn) {
        // Signed in on the service's own screen: invitations reach us all the same.
        ListenForInvitations();
        Prefs::Save(GOOGLE_PLUS_AUTO_SIGN_IN, 1);
        Note("signed-in", {{"silent", false}});
    } else {
        // The session still works for the next start; only this connection lost it. The
        // screens show it: the online menu offers sign-in again.
        Note("signed-out", {{"by", std::string("service")}});
    }
    EventHandler::OnPlayServicesConnectionChange(signedIn);
}

void OnlineGame::SignOut() {
    // The flag is up while the service's SignOut runs, so OnServiceSignIn skips a notice delivered
    // inside that call and the event is raised once, below.
    mSigningOut = true;
    if (GamesService* s = Service()) s->SignOut();
    mSigningOut = false;
    Prefs::Save(GOOGLE_PLUS_AUTO_SIGN_IN, 0);
    Note("signed-out", {{"by", std::string("player")}});
    EventHandler::OnPlayServicesConnectionChange(false);
}

// `open` is a pointer to a GamesService member function, so one signed-in check covers whichever
// screen the caller names.
bool OnlineGame::ShowServiceScreen(void (GamesService::*open)()) {
    GamesService* s = Service();
    if (!s || !Authenticated()) return false;
    (s->*open)();
    return true;
}

// --- rooms ---

void OnlineGame::BeginRoom() { mWaitingRoomUIShowed = false; }

// State and waiting-room flag are set before the service is called because OnRoomSetupProgress
// reads both, and may run as soon as the room is asked for.
void OnlineGame::QuickGame(unsigned variant) {
    mIsQuickGame = true;
    SetRole(Multiplayer::CommunicationRole::None);
    SetMatchState(Multiplayer::State::MatchSetup);
    BeginRoom();
    if (GamesService* s = Service()) s->CreateQuickGame(1, 1, variant, this);
}

void OnlineGame::InviteFriends() {
    mIsQuickGame = false;
    // The inviting side takes the Server role here, while AcceptInvitation sets None on the
    // invited side.
    SetRole(Multiplayer::CommunicationRole::Server);
    SetMatchState(Multiplayer::State::MatchSetup);
    BeginRoom();
    if (GamesService* s = Service()) s->ShowInvitePlayers(1, 1, 0, this);
}

void OnlineGame::ShowInvitations() {
    SetMatchState(Multiplayer::State::MatchSetup);
    BeginRoom();
    if (GamesService* s = Service()) s->ShowInvitationInbox(this);
}

void OnlineGame::AcceptInvitation() {
    // With no invitation pending, role and state stay untouched, so a stray call cannot disturb a
    // running match.
    if (mInvitationId.empty()) return;
    SetRole(Multiplayer::CommunicationRole::None);
    SetMatchState(Multiplayer::State::MatchSetup);
    BeginRoom();
    // An invitation is answered once.
    const std::string id = std::exchange(mInvitationId, std::string());
    // mInvitationId is already empty by now, so a newer invitation that arrives during this call
    // is kept, not wiped.
    if (GamesService* s = Service()) s->AcceptInvitation(id, this);
    Analytics::LogEvent(kAnalytics, "InvitationAccepted", "");
}

void OnlineGame::DeclineInvitation() {
    if (mInvitationId.empty()) return;
    const std::string id = std::exchange(mInvitationId, std::string());
    if (GamesService* s = Service()) s->DeclineInvitation(id);
    Analytics::LogEvent(kAnalytics, "InvitationDeclined", "");
}

void OnlineGame::SendMessageToAll(bool reliable, const std::vector<std::uint8_t>& message) {
    if (GamesService* s = Service()) s->SendMessageToAll(reliable, message);
}

void OnlineGame::SendMessage(bool reliable, const std::string& participantId, const std::vector<std::uint8_t>& message) {
    if (GamesService* s = Service()) s->SendMessage(reliable, participantId, message);
}

void OnlineGame::SendMessage(bool reliable, const std::vector<std::string>& participantIds, const std::vector<std::uint8_t>& message) {
    // An empty list sends nothing, and an id listed twice gets the message twice.
    for (const std::string& id : participantIds) SendMessage(reliable, id, message);
}

namespace {

// This device's participant in the room, reported under `method` when the service has none.
std::optional<ServiceParticipant> Self(const char* method) {
    GamesService* s = Service();
    // No service and no participant at the service come out the same: an empty optional and one
    // "GetSelf-null" report.
    std::optional<ServiceParticipant> self = s ? s->GetSelf() : std::nullopt;
    if (!self) Error(kClass, method, "GetSelf-null");
    return self;
}

}  // namespace

std::string OnlineGame::GetMyId() {
    std::optional<ServiceParticipant> self = Self("GetMyId");
    if (!self) return {};
    // An empty id is reported but still returned, so callers see the same empty string as when
    // there is no participant.
    if (self->id.empty()) Error(kClass, "GetMyId", "ParticipantId-null-or-empty");
    return self->id;
}

std::string OnlineGame::GetMyName() {
    std::optional<ServiceParticipant> self = Self("GetMyName");
    if (!self) return {};
    // The name counts only together with an id: a participant with a name but no id also yields
    // the empty string.
    if (self->id.empty() || self->displayName.empty()) {
        Error(kClass, "GetMyName", "DisplayName-null-or-empty");
        return {};
    }
    return self->displayName;
}

std::vector<ServiceParticipant> OnlineGame::GetParticipants() const {
    GamesService* s = Service();
    return s ? s->GetConnectedParticipants() : std::vector<ServiceParticipant>{};
}

void OnlineGame::LeaveRoom() {
    // From here MayReceiveFrom refuses incoming text, and OnLeftRoom can tell that the leaving was
    // asked for.
    SetMatchState(Multiplayer::State::LeavingMatch);
    GamesService* s = Service();
    // Without a room at the service no left-room notice will come: we are out at once.
    const bool inRoom = s && s->IsInRoom();
    // inRoom is read before this call, since leaving may change the service's answer.
    if (s) s->LeaveRoom();
    if (!inRoom) SetMatchState(Multiplayer::State::StandBy);
}

// Leaves mInvitationId alone, so a pending invitation can still be accepted or declined
// afterwards.
void OnlineGame::Clear() {
    mWaitingRoomUIShowed = false;
    mAuthenticating = false;
    if (OnlineView* screen = OnlineView::Instance()) screen->Show();
    mIsQuickGame = false;
}

// --- notifications ---

void OnlineGame::OnInvitationReceived(const platform::ServiceInvitation& invitation, bool shouldAutoAccept) {
    // The newest invitation replaces an unanswered one. It is stored before the branch because
    // AcceptInvitation reads it from here and does nothing when it is empty.
    mInvitationId = invitation.id;
    Note("invitation", {{"from", invitation.inviterName}, {"auto", shouldAutoAccept}});
    if (shouldAutoAccept) {
        AcceptInvitation();
    } else if (OnlineView* view = OnlineView::Instance()) {
        view->ShowInvitation(invitation.inviterName);
    }
    Analytics::LogEvent(kAnalytics, "InvitationReceived", "");
}

void OnlineGame::OnRoomSetupProgress(float percent) {
    Note("room-progress", {{"percent", static_cast<double>(percent)}});
    Multiplayer* mp = Multiplayer::Instance();
    // The room requests above set MatchSetup themselves, so StandBy here means the state was reset
    // or never set; the progress notice then brings match state and screen into step.
    if (mp && mp->state == Multiplayer::State::StandBy) {
        mp->state = Multiplayer::State::MatchSetup;
        if (OnlineView* screen = OnlineView::Instance()) {
            screen->HideInfoText();
            screen->ShowConnectingAnimation();
        }
    }
    // Progress can be reported many times for one room. Notices at 20, 60 and 100 percent open the
    // waiting room once, at the first; BeginRoom allows it again for the next room.
    if (mWaitingRoomUIShowed) return;
    mWaitingRoomUIShowed = true;
    if (GamesService* s = Service()) s->ShowWaitingRoom();
}

void OnlineGame::OnRoomConnected(bool success) {
    Multiplayer* mp = Multiplayer::Instance();
    if (!success) {
        Note("room-failed");
        ShowToast("Failed to create a game", Toasts::DURATION_SHORT);
        SetRole(Multiplayer::CommunicationRole::None);
        TestInternetConnection();
        // When the service has no room, this takes the state through LeavingMatch to StandBy at
        // once, before the screen is shown again below.
        LeaveRoom();
        // A room that never formed sends no left-room notice: the screen offers its
        // menu again at once rather than wait for one.
        if (OnlineView* screen = OnlineView::Instance(); screen && screen->isOpen()) screen->Show();
        return;
    }
    if (!mp) return;
    // OnLeftRoom checks this value and brings back the online screen only for a match marked
    // Online.
    mp->technology = Multiplayer::Technology::Online;
    mp->StartMatchSetup();
    const std::string me = GetMyId();
    std::vector<std::string> others;
    // The list may include this device: with A and B connected and `me` being A, only B is
    // registered as an opponent.
    for (const ServiceParticipant& p : GetParticipants())
        if (p.id != me) {
            others.push_back(p.id);
            mp->OnParticipantConnected(p.id, p.displayName);
        }
    Note("room-connected", {{"me", me}, {"others", Joined(others)}});
    if (OnlineView* screen = OnlineView::Instance()) screen->HideConnectingAnimation();
    // Name and colour go out after the loop, once the opponents are registered, and StartMatch
    // comes last.
    mp->InformAboutMyParticipantName();
    mp->InformAboutMyParticipantColor();
    mp->StartMatch();
}

void OnlineGame::OnLeftRoom() {
    Note("left-room");
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    // The notice of a room we left for a newer one (an invitation accepted meanwhile).
    if (GamesService* s = Service(); s && s->IsInRoom()) return;
    // Out of the room whatever shows now: a state left at LeavingMatch would keep the
    // online screen on "Leaving previous game..." for good.
    if (mp->state == Multiplayer::State::LeavingMatch) mp->state = Multiplayer::State::StandBy;
    // The reset above has been done even if this returns. Past this check an online match is on
    // and the main menu is hidden, so a room that closed without LeaveRoom also ends in StandBy
    // with the online screen open.
    GameController* gc = GameController::Instance();
    if (!gc || gc->gameType != GameController::GameType::Multiplayer || mp->technology != Multiplayer::Technology::Online || MainMenuShowing())
        return;
    mp->state = Multiplayer::State::StandBy;
    if (OnlineView* screen = OnlineView::Instance()) screen->Show();
}

// Recorded for analytics only; the match learns of a lost opponent through OnPeersDisconnected.
void OnlineGame::OnParticipantLeft(const ServiceParticipant&) { Analytics::LogEvent(kAnalytics, "ParticipantLeft", ""); }

void OnlineGame::OnPeersConnected(const std::vector<std::string>&) {}

// Reached from the room's listener calls and from OnlineTransport::OnPeerSilent, so the same id
// may arrive by both ways.
void OnlineGame::OnPeersDisconnected(const std::vector<std::string>& participantIds) {
    Note("peers-disconnected", {{"ids", Joined(participantIds)}});
    Multiplayer* mp = Multiplayer::Instance();
    if (!mp) return;
    for (const std::string& id : participantIds) mp->OnParticipantDisconnected(id);
}

bool OnlineGame::MayReceiveFrom(const std::string& senderId) const {
    GamesService* s = Service();
    Multiplayer* mp = Multiplayer::Instance();
    // Both sides must agree that a room is on: the service has it connected, and the match is
    // neither leaving nor in StandBy. Text still under way after LeaveRoom stops here.
    const bool left = !s || !s->IsRoomConnected() || !mp || mp->state == Multiplayer::State::LeavingMatch ||
                      mp->state == Multiplayer::State::StandBy;
    if (left) {
        Error(kClass, "OnRealTimeMessageReceived", "room-left");
        return false;
    }
    std::vector<ServiceParticipant> in = s->GetConnectedParticipants();
    std::optional<ServiceParticipant> self = s->GetSelf();
    const bool member = std::any_of(in.begin(), in.end(), [&](const ServiceParticipant& p) { return p.id == senderId; });
    // Membership is judged by the service's list at this moment, so late text from a peer who has
    // dropped off it is refused. Our own id is refused even though it may be on the list.
    if (!member || (self && self->id == senderId)) {
        Error(kClass, "OnRealTimeMessageReceived", "participant-not-in-room");
        return false;
    }
    return true;
}

void OnlineGame::OnRealTimeMessageReceived(bool, const std::string& senderId, const std::vector<std::uint8_t>& data) {
    if (!MayReceiveFrom(senderId)) return;
    HandleReceived(senderId, data);
}

void OnlineGame::HandleReceived(const std::string& senderId, const std::vector<std::uint8_t>& data) {
    // Standard exceptions from decoding or handling the text end here and do not unwind into the
    // service's callback. The message may have taken effect in part by then, so the match is left.
    try {
        if (MultiplayerCommunication* mc = MultiplayerCommunication::Instance())
            mc->OnMessageReceived(senderId, MultiplayerCommunication::GetString(data));
    } catch (const std::exception& e) {
        // A std::runtime_error with the text "bad" is reported as
        // "exception-std::runtime_error-bad".
        Error(kClass, "OnRealTimeMessageReceived", "exception-" + TypeName(e) + "-" + e.what());
        if (Multiplayer* mp = Multiplayer::Instance()) mp->LeaveMatch();
    }
}

}  // namespace quenlit
