/*
 * Speaks JSON to the games service over a ServiceConnection and turns what comes back into
 * callbacks. Request numbers each message and keeps its reply function in mPending; Update takes
 * the connection's reports and gives text to Handle, which finds the waiting reply by its "re"
 * number or passes a "note" on to the sign-in, invitation and room code. Answers that need no
 * service go through Later and also come out of Update. mAttempt, 0 while no connection is up, and
 * the serial in mRoom keep late news of an earlier connection or room request away from the
 * present one.
 */
#include "platform/gamesservice/GamesServiceClient.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/Utf8.h"
#include "engine/World.h"
#include "platform/gamesservice/ServiceConnection.h"
#include "platform/gamesservice/ServiceJson.h"
#include "platform/gamesservice/ServiceScreen.h"
#include "platform/gamesservice/AchievementsScreen.h"
#include "platform/gamesservice/InboxScreen.h"
#include "platform/gamesservice/InviteScreen.h"
#include "platform/gamesservice/LeaderboardsScreen.h"
#include "platform/gamesservice/SignInScreen.h"
#include "platform/gamesservice/WaitingRoomScreen.h"
#include "platform/gamesservice/SessionTokenFile.h"

namespace quenlit::platform {

namespace {

using Json = nlohmann::json;
using json_read::Arr;
using json_read::Bool;
using json_read::Int;
using json_read::Obj;
using json_read::Str;

const char* const kUnavailable = "service-unavailable";

// Starts as connected whatever the JSON says; HandleRoomNote clears the flag for a player who
// left.
ServiceParticipant ParticipantOf(const Json& j) { return {Str(j, "id"), Str(j, "name"), true}; }

// Entries that are not strings are skipped, since get<std::string>() would throw on them.
std::vector<std::string> Ids(const Json& j) {
    std::vector<std::string> out;
    for (const Json& id : Arr(j, "ids"))
        if (id.is_string()) out.push_back(id.get<std::string>());
    return out;
}

std::string TextOf(const std::vector<std::uint8_t>& data) { return std::string(data.begin(), data.end()); }

}  // namespace

GamesService* GamesService::Instance() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->Instance<GamesService>() : nullptr;
}

GamesServiceClient* GamesServiceClient::Instance() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->Instance<GamesServiceClient>() : nullptr;
}

GamesServiceClient::GamesServiceClient() = default;
GamesServiceClient::~GamesServiceClient() { Close(); }

// Registered under both types, so a lookup by the interface and one by the wider client find the
// same object. A token path that is already set is kept. If the prefs have no path either,
// mTokenPath stays empty and the token is held in memory.
void GamesServiceClient::Awake() {
    world().RegisterInstance<GamesServiceClient>(this);
    world().RegisterInstance<GamesService>(this);
    if (mTokenPath.empty() && !world().prefs().path().empty()) mTokenPath = TokenPathFor(world().prefs().path());
}

void GamesServiceClient::OnDestroy() {
    Close();
    world().UnregisterInstance<GamesServiceClient>(this);
    world().UnregisterInstance<GamesService>(this);
}

// Swaps a ".txt" ending for ".session" and otherwise appends it: "save.txt" and "save" both give
// "save.session". A bare ".txt" is not longer than four characters, so it is kept whole and gives
// ".txt.session".
std::string GamesServiceClient::TokenPathFor(const std::string& prefsPath) {
    std::string base = prefsPath;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".txt") == 0) base.resize(base.size() - 4);
    return base + ".session";
}

// Reached from both OnDestroy and the destructor, so a second run must do nothing. mClosed is set
// first, which makes Request and Later refuse new work from then on. Pending replies, queued
// answers and the room are dropped without being called.
void GamesServiceClient::Close() {
    if (mClosed) return;
    mClosed = true;
    if (mConnection) mConnection->Close();
    mPending.clear();
    mLater.clear();
    mRoom.reset();
    mInteractiveDone = nullptr;
}

void GamesServiceClient::Update() {
    if (mClosed) return;
    if (mConnection)
        for (ServiceConnection::Report& r : mConnection->Take()) {
            // A handler may close the service or move to a new connection.
            if (mClosed) return;
            // Skips what an earlier attempt left behind. mAttempt can also change within this
            // batch: ConnectionLost sets it to 0, and a callback's request may open the next
            // attempt, after which the remaining reports of the old one no longer match.
            if (r.attempt != mAttempt) continue;
            switch (r.kind) {
                case ServiceConnection::Report::Kind::Opened: break;
                case ServiceConnection::Report::Kind::Text: Handle(r.text); break;
                case ServiceConnection::Report::Kind::Lost: ConnectionLost(r.text); break;
            }
        }
    // Swapped out before the loop: a function that calls Later again adds to the emptied mLater
    // and is heard at the next Update, and the vector being walked does not change under the loop.
    std::vector<std::function<void()>> later;
    later.swap(mLater);
    for (auto& f : later) {
        if (mClosed) return;
        f();
    }
    // Before the first request there is no connection to read: nothing to do until a
    // request opens one or queues an answer.
    if (!mConnection && mLater.empty()) SetUpdateOn(false);
}

// For answers known without asking the service. Queuing them means the caller's own call has
// returned before its callback runs. Update switches itself off while there is no connection, so
// it has to be switched on again here.
void GamesServiceClient::Later(std::function<void()> f) {
    if (mClosed) return;
    mLater.push_back(std::move(f));
    SetUpdateOn(true);
}

// --- requests and what comes back ---

void GamesServiceClient::Request(const std::string& op, Json fields, Reply reply) {
    if (mClosed) return;
    // With mAttempt 0 no connection is up, so this request opens one, be it the first or the first
    // after a loss. The ServiceConnection object is made once and reused; the number Open returns
    // is what Update compares reports with.
    if (mAttempt == 0) {
        std::string why;
        auto url = ServiceUrl::Parse(mServiceUrl, why);
        if (!url) {
            // A URL that does not parse opens nothing. The reply gets an empty object as its body,
            // and as mAttempt stays 0, the next request parses the URL afresh.
            Later([this, op, reply = std::move(reply), why] {
                ServiceResult r = ServiceResult::Failure("bad-service-url", why);
                LogAnswer(op, r);
                if (reply) reply(r, Json::object());
            });
            return;
        }
        if (!mConnection) {
            mConnection = std::make_unique<ServiceConnection>();
            SetUpdateOn(true);
        }
        mAttempt = mConnection->Open(*url);
    }
    // Ids go on counting across connections, so an answer's "re" cannot match a request from an
    // earlier one. "id" and "op" are written last and replace fields of the same name that the
    // caller passed.
    std::int64_t id = mNextId++;
    fields["id"] = id;
    fields["op"] = op;
    mPending[id] = {op, std::move(reply)};
    // Text we were given may hold broken UTF-8 (a harness line); it goes out mended
    // rather than not at all.
    mConnection->Send(fields.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void GamesServiceClient::Handle(const std::string& text) {
    // Parsing with exceptions off gives a discarded value for broken text. That is no object, so
    // it ends in the malformed branch together with arrays and bare numbers.
    Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) {
        world().Log("service", {{"note", "malformed"}, {"ok", false}, {"error", "malformed"}});
        return;
    }
    if (j.contains("note")) return HandleNote(j);
    auto it = mPending.find(Int(j, "re"));
    if (it == mPending.end()) return;
    // Taken out of the map before the reply runs, because the reply may send requests, which
    // insert into mPending, or close the client, which clears it. A second answer with the same
    // "re" then finds nothing and is ignored.
    Pending p = std::move(it->second);
    mPending.erase(it);
    ServiceResult r = Bool(j, "ok") ? ServiceResult{} : ServiceResult::Failure(Str(j, "error", "malformed"), Str(j, "why"));
    LogAnswer(p.op, r);
    if (p.reply) p.reply(r, j);
}

void GamesServiceClient::LogAnswer(const std::string& op, const ServiceResult& r) {
    // A match sends many messages; the game logs those itself, so only their failures here.
    if (op == "room.send" && r.ok) return;
    world().Log("service", {{"op", op}, {"ok", r.ok}, {"error", r.error}});
}

void GamesServiceClient::HandleNote(const Json& j) {
    const std::string note = Str(j, "note");
    world().Log("service", {{"note", note}, {"ok", true}, {"error", ""}});
    if (note == "invitation") {
        const Json& inv = Obj(j, "invitation");
        ServiceInvitation invitation{Str(inv, "id"), Str(Obj(inv, "inviter"), "name"), static_cast<unsigned>(Int(inv, "variant"))};
        // The game hears of an invitation only while signed in and with a handler set; an open
        // inbox reloads in either case.
        if (mSignedIn && mInvitationHandler) mInvitationHandler(invitation, Bool(j, "auto_accept"));
        if (auto* inbox = FindScreen<InboxScreen>(); inbox && inbox->isOpen()) inbox->Reload();
    } else if (note == "invitation.removed") {
        if (auto* inbox = FindScreen<InboxScreen>(); inbox && inbox->isOpen()) inbox->Reload();
    } else if (note == "signed-out") {
        // The sign-in handlers run last, inside SetSignedIn, so they already find the room and the
        // stored token gone.
        LeaveRoomAtOnce();
        ForgetToken();
        SetSignedIn(false);
    } else if (note.rfind("room.", 0) == 0 || note.rfind("peers.", 0) == 0 || note == "participant.left" || note == "message") {
        // rfind with position 0 tests for a prefix: "room.left" passes, "my.room.left" does not.
        HandleRoomNote(note, j);
    }
}

void GamesServiceClient::HandleRoomNote(const std::string& note, const Json& j) {
    // Until the answer to the room request arrives, mRoom->id is empty and notes are taken without
    // comparing ids, so those that come ahead of the answer are not lost. Once the id is known,
    // notes naming another room are dropped.
    if (!mRoom || (!mRoom->id.empty() && Str(j, "room") != mRoom->id)) return;
    // Copied out because some branches below reset mRoom before they call the listener.
    RoomListener* listener = mRoom->listener;
    if (note == "message") {
        const std::string data = Str(j, "data");
        if (listener) listener->OnRealTimeMessageReceived(Bool(j, "reliable"), Str(j, "from"), std::vector<std::uint8_t>(data.begin(), data.end()));
    } else if (note == "room.progress") {
        ReadParticipants(j);
        if (auto* waiting = FindScreen<WaitingRoomScreen>()) waiting->Refresh();
        if (listener) listener->OnRoomSetupProgress(static_cast<float>(json_read::Num(j, "percent")));
    } else if (note == "peers.connected") {
        if (listener) listener->OnPeersConnected(Ids(j));
    } else if (note == "room.connected") {
        // The room's state is settled and the waiting screen told before the listener hears of it.
        // The listener thus finds the room as it now is: connected with its participants, or gone.
        bool ok = Bool(j, "ok");
        if (ok) {
            ReadParticipants(j);
            mRoom->selfId = Str(Obj(j, "me"), "id");
            mRoom->connected = true;
        } else {
            // The service has taken us out of the room already.
            mRoom.reset();
        }
        if (auto* waiting = FindScreen<WaitingRoomScreen>(); waiting && waiting->isOpen()) waiting->Done(ok);
        if (listener) listener->OnRoomConnected(ok);
    } else if (note == "participant.left") {
        // The player stays in the list with the flag cleared, so GetConnectedParticipants leaves
        // them out while RoomParticipants still returns them.
        ServiceParticipant left = ParticipantOf(Obj(j, "participant"));
        left.connected = false;
        for (ServiceParticipant& p : mRoom->participants)
            if (p.id == left.id) p.connected = false;
        if (auto* waiting = FindScreen<WaitingRoomScreen>()) waiting->Refresh();
        if (listener) listener->OnParticipantLeft(left);
    } else if (note == "peers.disconnected") {
        if (listener) listener->OnPeersDisconnected(Ids(j));
    } else if (note == "room.left") {
        mRoom.reset();
        if (listener) listener->OnLeftRoom();
    }
}

// A note without a list keeps the one we have; a list that is present replaces it whole, and
// everybody named in it counts as connected. mRoom must exist here, which HandleRoomNote checks on
// entry.
void GamesServiceClient::ReadParticipants(const Json& j) {
    if (!j.contains("participants")) return;
    std::vector<ServiceParticipant> ps;
    for (const Json& p : Arr(j, "participants")) ps.push_back(ParticipantOf(p));
    mRoom->participants = std::move(ps);
}

// Ends what depended on the connection: first the pending replies in the order of their ids, then
// the room, then the sign-in. mAttempt goes to 0 before any callback, so a request made by one of
// them opens a new connection and does not use the lost one.
void GamesServiceClient::ConnectionLost(const std::string& why) {
    mAttempt = 0;
    world().Log("service", {{"note", "connection-lost"}, {"ok", false}, {"error", kUnavailable}});
    std::map<std::int64_t, Pending> pending;
    // Swapped out so that requests made by the replies land in an empty mPending and are not
    // failed along with the old ones.
    pending.swap(mPending);
    for (auto& [id, p] : pending) {
        ServiceResult r = ServiceResult::Failure(kUnavailable, why);
        LogAnswer(p.op, r);
        if (p.reply) p.reply(r, Json::object());
        if (mClosed) return;
    }
    if (mRoom) {
        // Moved out and reset first, so the listener already finds this room gone. A room still
        // gathering ends with OnRoomConnected(false), a connected one with OnPeersDisconnected and
        // then OnLeftRoom. With ourselves as "p1", "p2" present and "p3" already gone, only "p2"
        // is reported.
        Room room = std::move(*mRoom);
        mRoom.reset();
        if (room.listener) {
            if (!room.connected) {
                room.listener->OnRoomConnected(false);
            } else {
                std::vector<std::string> others;
                for (auto& p : room.participants)
                    if (p.id != room.selfId && p.connected) others.push_back(p.id);
                room.listener->OnPeersDisconnected(others);
                room.listener->OnLeftRoom();
            }
        }
        if (auto* waiting = FindScreen<WaitingRoomScreen>(); waiting && waiting->isOpen()) waiting->Done(false);
    }
    // The service forgets a dropped connection's sign-in; the token still works next time.
    mAuthenticating = false;
    SetSignedIn(false);
}

// --- sign-in ---

std::optional<std::string> GamesServiceClient::LoadToken() const {
    // Without a file path the token lasts only as long as this object; an empty one means there is
    // none.
    if (mTokenPath.empty()) return mMemoryToken.empty() ? std::nullopt : std::optional<std::string>(mMemoryToken);
    return SessionTokenFile::Load(mTokenPath);
}

void GamesServiceClient::ForgetToken() {
    mMemoryToken.clear();
    if (!mTokenPath.empty()) SessionTokenFile::Remove(mTokenPath);
}

void GamesServiceClient::SignedIn(const Json& body) {
    std::string token = Str(body, "token");
    // A body without a token leaves the stored one as it is.
    if (!token.empty()) {
        if (mTokenPath.empty())
            mMemoryToken = token;
        else
            SessionTokenFile::Save(mTokenPath, token);
    }
    mPlayerName = Str(Obj(body, "player"), "name");
    SetSignedIn(true);
}

void GamesServiceClient::SetSignedIn(bool signedIn) {
    if (!signedIn) mPlayerName.clear();
    // Only a change is passed on, so losing the connection while signed out calls no handler.
    if (mSignedIn == signedIn) return;
    mSignedIn = signedIn;
    // A handler may add another; those hear the next change.
    const std::size_t count = mSignInHandlers.size();
    // Each handler is copied before its call: one that adds another can make mSignInHandlers
    // reallocate and would otherwise destroy the function being run. The loop ends when a handler
    // closes the client.
    for (std::size_t i = 0; i < count && !mClosed; ++i)
        if (SignInHandler h = mSignInHandlers[i]) h(signedIn);
}

void GamesServiceClient::Authenticate(bool silent, Done done) {
    if (mClosed) return;
    if (mSignedIn) {
        Later([done = std::move(done)] {
            if (done) done({});
        });
        return;
    }
    if (!silent) {
        // Kept until PasswordSignIn succeeds or SignInCancelled takes it. A wrong password does
        // not end the wait, so the player can try again on the same screen.
        mInteractiveDone = std::move(done);
        mAuthenticating = true;
        if (auto* s = FindScreen<SignInScreen>()) s->Open();
        return;
    }
    std::optional<std::string> token = LoadToken();
    if (!token) {
        Later([this, done = std::move(done)] {
            ServiceResult r = ServiceResult::Failure("no-session", "nobody signed in on this device before");
            LogAnswer("signin.token", r);
            if (done) done(r);
        });
        return;
    }
    mAuthenticating = true;
    Request("signin.token", {{"token", *token}}, [this, done = std::move(done)](const ServiceResult& r, const Json& body) {
        mAuthenticating = false;
        if (r.ok) {
            SignedIn(body);
        } else if (r.error == "bad-token") {
            // Only a refused token is forgotten. After a lost connection or any other error it is
            // kept, and the next silent sign-in can use it.
            ForgetToken();
        }
        if (done) done(r);
    });
}

// Shared by account creation and sign-in, which differ only in `op`. On success the sign-in
// handlers run first, inside SignedIn, then `done`, and last the callback the game gave to
// Authenticate. On failure only `done` is called.
void GamesServiceClient::PasswordSignIn(const char* op, const std::string& name, const std::string& password, Done done) {
    Request(op, {{"name", name}, {"password", password}}, [this, done = std::move(done)](const ServiceResult& r, const Json& body) {
        if (r.ok) SignedIn(body);
        if (done) done(r);
        if (!r.ok) return;
        // The sign-in the game asked for is over.
        mAuthenticating = false;
        if (Done d = std::move(mInteractiveDone)) d(r);
    });
}

void GamesServiceClient::CreateAccount(const std::string& name, const std::string& password, Done done) {
    PasswordSignIn("account.create", name, password, std::move(done));
}

void GamesServiceClient::SignInWithPassword(const std::string& name, const std::string& password, Done done) {
    PasswordSignIn("signin", name, password, std::move(done));
}

void GamesServiceClient::SignInCancelled() {
    if (!mAuthenticating) return;
    mAuthenticating = false;
    // Taken out and cleared before the call, so `d` may start another Authenticate without its
    // callback being overwritten here. The nullptr is needed because a moved-from std::function
    // has no specified content.
    Done d = std::move(mInteractiveDone);
    mInteractiveDone = nullptr;
    ServiceResult r = ServiceResult::Failure("cancelled", "the sign-in screen was closed");
    LogAnswer("signin", r);
    if (d) d(r);
}

void GamesServiceClient::SignOut() {
    if (mClosed) return;
    // The room is left before "signout" goes out, so the service gets the two in that order.
    // Neither has a reply function: the token and the flag are dropped without waiting, and
    // signing out works on this side even when the service cannot be reached.
    LeaveRoomAtOnce();
    if (mSignedIn) Request("signout", Json::object(), nullptr);
    ForgetToken();
    SetSignedIn(false);
}

// --- rooms ---

void GamesServiceClient::JoinRoom(const std::string& op, Json fields, RoomListener* listener) {
    if (mRoom) {
        // One room at a time, as the service has it.
        Later([listener] {
            if (listener) listener->OnRoomConnected(false);
        });
        return;
    }
    // mRoom exists from the moment of asking, so the player can leave and ask again before the
    // answer comes. The serial tells the requests apart: if request 1 is left and request 2 made,
    // the answer to 1 finds serial 2 and is ignored.
    std::uint64_t serial = ++mRoomSerial;
    mRoom = Room{};
    mRoom->listener = listener;
    mRoom->serial = serial;
    Request(op, std::move(fields), [this, serial](const ServiceResult& r, const Json& body) {
        if (!mRoom || mRoom->serial != serial) return;
        if (!r.ok) {
            RoomListener* l = mRoom->listener;
            mRoom.reset();
            if (l) l->OnRoomConnected(false);
            return;
        }
        // Success here only means that the room is gathering. The listener is not told yet;
        // OnRoomConnected(true) follows from the "room.connected" note.
        mRoom->id = Str(body, "room");
        mRoom->selfId = Str(Obj(body, "me"), "id");
        for (const Json& inv : Arr(body, "invitations")) mRoom->invited.push_back(Str(Obj(inv, "to"), "name"));
        if (auto* waiting = FindScreen<WaitingRoomScreen>()) waiting->Refresh();
        // A "room.progress" note that came ahead of this answer has already filled the list. Only
        // without one are we entered as the sole participant.
        if (mRoom->participants.empty()) mRoom->participants.push_back(ParticipantOf(Obj(body, "me")));
    });
}

void GamesServiceClient::CreateQuickGame(int, int, unsigned variant, RoomListener* listener) {
    // The service pairs exactly two players; the bounds the game passes are one and one.
    JoinRoom("room.quick", {{"variant", variant}}, listener);
}

void GamesServiceClient::ShowInvitePlayers(int, int, unsigned variant, RoomListener* listener) {
    // The variant and the listener wait in members while the screen is open, until InviteToNewRoom
    // uses them or RoomScreenCancelled drops the listener.
    mInviteVariant = variant;
    mScreenListener = listener;
    if (auto* s = FindScreen<InviteScreen>()) s->Open();
}

void GamesServiceClient::InviteToNewRoom(const std::vector<std::string>& names) {
    JoinRoom("room.create", {{"invite", names}, {"variant", mInviteVariant}}, mScreenListener);
}

void GamesServiceClient::ShowInvitationInbox(RoomListener* listener) {
    mScreenListener = listener;
    if (auto* s = FindScreen<InboxScreen>()) s->Open();
}

// Reports OnLeftRoom only when there is no room. After a pick, JoinRoom has already set mRoom, so
// closing the screen then does not count as cancelling.
void GamesServiceClient::RoomScreenCancelled() {
    RoomListener* listener = mScreenListener;
    mScreenListener = nullptr;
    if (!mRoom && listener) Later([listener] { listener->OnLeftRoom(); });
}

void GamesServiceClient::AcceptFromInbox(const std::string& invitationId) { AcceptInvitation(invitationId, mScreenListener); }

void GamesServiceClient::AcceptInvitation(const std::string& invitationId, RoomListener* listener) {
    JoinRoom("invitation.accept", {{"invitation", invitationId}}, listener);
}

void GamesServiceClient::DeclineInvitation(const std::string& invitationId) { DeclineInvitation(invitationId, nullptr); }

void GamesServiceClient::DeclineInvitation(const std::string& invitationId, Done done) {
    Request("invitation.decline", {{"invitation", invitationId}}, [done = std::move(done)](const ServiceResult& r, const Json&) {
        if (done) done(r);
    });
}

void GamesServiceClient::ShowWaitingRoom() {
    if (auto* s = FindScreen<WaitingRoomScreen>()) s->Open();
}

void GamesServiceClient::LeaveRoomAtOnce() {
    if (!mRoom) return;
    mRoom.reset();
    Request("room.leave", Json::object(), nullptr);
}

void GamesServiceClient::LeaveRoom() {
    if (!mRoom) return;
    RoomListener* listener = mRoom->listener;
    // With mAttempt 0, Request would open a new connection merely to leave. This can happen when
    // the service URL did not parse: JoinRoom has set mRoom, but nothing was opened.
    bool sent = mAttempt != 0;
    mRoom.reset();
    if (auto* waiting = FindScreen<WaitingRoomScreen>(); waiting && waiting->isOpen()) waiting->Done(false);
    if (!sent) {
        // Nothing at the service to leave: the connection went with the room.
        Later([listener] {
            if (listener) listener->OnLeftRoom();
        });
        return;
    }
    // Left at once on our side; the service confirms (or a lost connection does).
    Request("room.leave", Json::object(), [listener](const ServiceResult&, const Json&) {
        // The result is not looked at: a confirmation, a refusal and the failure made by
        // ConnectionLost each end in OnLeftRoom.
        if (listener) listener->OnLeftRoom();
    });
}

std::optional<ServiceParticipant> GamesServiceClient::GetSelf() const {
    if (!mRoom || mRoom->selfId.empty()) return std::nullopt;
    for (const ServiceParticipant& p : mRoom->participants)
        if (p.id == mRoom->selfId) return p;
    // Our id is known but the current list lacks it, so the entry is built from the id and the
    // signed-in name.
    return ServiceParticipant{mRoom->selfId, mPlayerName, true};
}

// Empty while the room is still gathering; those who have joined by then are found through
// RoomParticipants. The player's own entry is not filtered out.
std::vector<ServiceParticipant> GamesServiceClient::GetConnectedParticipants() const {
    std::vector<ServiceParticipant> out;
    if (!mRoom || !mRoom->connected) return out;
    for (const ServiceParticipant& p : mRoom->participants)
        if (p.connected) out.push_back(p);
    return out;
}

std::vector<ServiceParticipant> GamesServiceClient::RoomParticipants() const { return mRoom ? mRoom->participants : std::vector<ServiceParticipant>{}; }

// Invitations are kept as names, so they are matched with displayName. With "red" and "blue"
// invited and "blue" in the list, only "red" is returned. A player who joined and then left is
// still in the list and is not shown as awaited.
std::vector<std::string> GamesServiceClient::RoomInvitees() const {
    std::vector<std::string> out;
    if (!mRoom) return out;
    for (const std::string& name : mRoom->invited) {
        bool joined = std::any_of(mRoom->participants.begin(), mRoom->participants.end(), [&](const ServiceParticipant& p) { return p.displayName == name; });
        if (!joined) out.push_back(name);
    }
    return out;
}

// Does nothing until the room is connected. A null `to` leaves the field out, which addresses
// everyone. The text is checked here because Request would replace broken bytes without telling
// anybody: the bytes 0x68 0x69 ("hi") go out, a lone 0xFF is logged and not sent.
void GamesServiceClient::Send(bool reliable, const std::vector<std::string>* to, const std::vector<std::uint8_t>& data) {
    if (!mRoom || !mRoom->connected) return;
    std::string text = TextOf(data);
    // The service carries text: bytes that are not UTF-8 would arrive changed.
    if (engine::utf8::Clean(text) != text) {
        world().Log("service", {{"op", "room.send"}, {"ok", false}, {"error", "not-utf8"}});
        return;
    }
    Json fields = {{"data", std::move(text)}, {"reliable", reliable}};
    if (to) fields["to"] = *to;
    Request("room.send", std::move(fields), nullptr);
}

void GamesServiceClient::SendMessageToAll(bool reliable, const std::vector<std::uint8_t>& data) { Send(reliable, nullptr, data); }

void GamesServiceClient::SendMessage(bool reliable, const std::string& participantId, const std::vector<std::uint8_t>& data) {
    std::vector<std::string> to{participantId};
    Send(reliable, &to, data);
}

// --- friends, invitations ---

void GamesServiceClient::LoadFriends(std::function<void(const ServiceResult&, const std::vector<std::string>&)> done) {
    // `done` is called on failure too, so it must look at the result and not at the list's size to
    // tell a failure from having no friends. The other Load functions that pass a ServiceResult
    // work the same way.
    Request("friends.list", Json::object(), [done = std::move(done)](const ServiceResult& r, const Json& body) {
        std::vector<std::string> names;
        for (const Json& f : Arr(body, "friends")) names.push_back(Str(f, "name"));
        if (done) done(r, names);
    });
}

void GamesServiceClient::AddFriend(const std::string& name, Done done) {
    Request("friends.add", {{"name", name}}, [done = std::move(done)](const ServiceResult& r, const Json&) {
        if (done) done(r);
    });
}

void GamesServiceClient::LoadInvitations(std::function<void(const ServiceResult&, const std::vector<ServiceInvitation>&)> done) {
    Request("invitations.list", Json::object(), [done = std::move(done)](const ServiceResult& r, const Json& body) {
        std::vector<ServiceInvitation> list;
        for (const Json& inv : Arr(body, "invitations"))
            list.push_back({Str(inv, "id"), Str(Obj(inv, "inviter"), "name"), static_cast<unsigned>(Int(inv, "variant"))});
        if (done) done(r, list);
    });
}

// --- achievements ---

namespace {

ServiceAchievement AchievementOf(const Json& a) {
    ServiceAchievement out;
    out.id = Str(a, "id");
    out.name = Str(a, "name");
    out.description = Str(a, "description");
    // Any type other than "incremental", a missing one included, counts as not incremental.
    out.incremental = Str(a, "type") == "incremental";
    out.currentSteps = static_cast<int>(Int(a, "steps"));
    out.totalSteps = static_cast<int>(Int(a, "total_steps"));
    out.unlocked = Bool(a, "unlocked");
    return out;
}

}  // namespace

void GamesServiceClient::IncrementAchievement(const std::string& id, int steps, Done done) {
    Request("achievement.increment", {{"achievement", id}, {"steps", steps}}, [done = std::move(done)](const ServiceResult& r, const Json&) {
        if (done) done(r);
    });
}

void GamesServiceClient::ReportAchievementProgress(const std::string& id, double percent, Done done) {
    Request("achievement.progress", {{"achievement", id}, {"percent", percent}}, [done = std::move(done)](const ServiceResult& r, const Json&) {
        if (done) done(r);
    });
}

void GamesServiceClient::LoadAchievements(std::function<void(const ServiceResult&, const std::vector<ServiceAchievement>&)> done) {
    Request("achievements.list", Json::object(), [done = std::move(done)](const ServiceResult& r, const Json& body) {
        std::vector<ServiceAchievement> list;
        for (const Json& a : Arr(body, "achievements")) list.push_back(AchievementOf(a));
        if (done) done(r, list);
    });
}

void GamesServiceClient::ShowAchievements() {
    if (auto* s = FindScreen<AchievementsScreen>()) s->Open();
}

// --- leaderboards ---

void GamesServiceClient::SubmitScore(const std::string& leaderboardId, std::int64_t score, Done done) {
    Request("leaderboard.submit", {{"leaderboard", leaderboardId}, {"score", score}}, [done = std::move(done)](const ServiceResult& r, const Json&) {
        if (done) done(r);
    });
}

void GamesServiceClient::LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rows, LeaderboardCollection collection,
                                    LeaderboardSpan, std::function<void(ScoresStatus, const std::vector<ServiceScore>&)> done) {
    // The span parameter is not read, as LeaderboardSpan has the single value AllTime.
    Json fields = {{"leaderboard", leaderboardId},
                   {"start", start == LeaderboardStart::Top ? "top" : "player"},
                   {"rows", rows},
                   {"collection", collection == LeaderboardCollection::Public ? "public" : "friends"},
                   {"span", "all-time"}};
    Request("leaderboard.load", std::move(fields), [done = std::move(done)](const ServiceResult& r, const Json& body) {
        std::vector<ServiceScore> scores;
        for (const Json& s : Arr(body, "scores")) scores.push_back({Int(s, "rank"), Str(Obj(s, "player"), "name"), Int(s, "score"), Bool(s, "mine")});
        // A failed request gives Failure whatever its body holds. Of the rest, only the status
        // "stale" gives SuccessStale; any other text counts as Success.
        ScoresStatus status = !r.ok ? ScoresStatus::Failure : Str(body, "status") == "stale" ? ScoresStatus::SuccessStale : ScoresStatus::Success;
        if (done) done(status, scores);
    });
}

void GamesServiceClient::LoadLeaderboards(std::function<void(const ServiceResult&, const std::vector<ServiceLeaderboard>&)> done) {
    Request("leaderboards.list", Json::object(), [done = std::move(done)](const ServiceResult& r, const Json& body) {
        std::vector<ServiceLeaderboard> list;
        for (const Json& l : Arr(body, "leaderboards")) list.push_back({Str(l, "id"), Str(l, "name")});
        if (done) done(r, list);
    });
}

void GamesServiceClient::ShowLeaderboards() {
    if (auto* s = FindScreen<LeaderboardsScreen>()) s->Open();
}

// --- screens ---

ServiceScreen* GamesServiceClient::OpenScreen() const {
    for (ServiceScreen* s : ServiceScreen::All(world()))
        if (s->isOpen()) return s;
    return nullptr;
}

// Closes at most one screen a call, the first open one in the order of ServiceScreen::All.
bool GamesServiceClient::OnBackKey() {
    ServiceScreen* s = OpenScreen();
    if (!s) return false;
    s->Close();
    return true;
}

// Searches the World's screens by type, open or not, so callers that care test isOpen themselves.
// The result is null when the scene has no such screen, hence the test at each use. dynamic_cast
// needs the complete class, so a screen looked up here must have its header included above.
template <class T>
T* GamesServiceClient::FindScreen() const {
    for (ServiceScreen* s : ServiceScreen::All(world()))
        if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
}

}  // namespace quenlit::platform
