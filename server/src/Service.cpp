/*
 * Holds what all connections of a node share: open sessions, who is signed in, failed sign-ins,
 * waiting quick-match rooms and invitations. Without a bus it decides everything from its own
 * maps; with one, presence, the quick-match queue and invitations live in the cluster, and records
 * from other nodes come in through OnRecord. Each group of maps has its own mutex, and sessions
 * and rooms are mostly reached through weak pointers, so a table entry does not keep them alive.
 * Players enter rooms by QuickMatch, CreateInvited or Accept, and RoomClosed clears what a room
 * left in the queue or among the invitations.
 */
#include "Service.h"

#include <algorithm>

#include "Crypto.h"
#include "Log.h"
#include "Session.h"

namespace quenlit::server {

using nlohmann::json;

namespace {
// Wall-clock time, because an invitation's expiry is shared with other nodes and clients; sign-in
// waits use the steady clock, which does not jump when the system time is set.
std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

// Settings, store and bus are kept by reference or pointer and must outlive the service. A null
// bus means this node works alone.
Service::Service(const Settings& settings, Store& store, Executors nextExecutor, Bus* bus)
    : mSettings(settings), mStore(store), mNextExecutor(std::move(nextExecutor)), mBus(bus),
      mHashPool(static_cast<std::size_t>(settings.hashThreads)) {}

// Waits for hash jobs still running before the members they may use are destroyed.
Service::~Service() { mHashPool.join(); }

// Made on the first call; callers arriving meanwhile wait for it, and after that the string does
// not change, so it can be read without a lock. It hashes a random token at the configured cost,
// so checking against it takes the work of a real hash of that cost. If hashing fails, the empty
// result is kept and not tried again.
const std::string& Service::DummyHash() {
    std::call_once(mDummyOnce, [this] {
        mDummyHash = Crypto::HashPassword(Crypto::NewToken(), Crypto::CostNamed(mSettings.pwhash)).value_or(std::string());
    });
    return mDummyHash;
}

// Ids count up and are not given out twice. The entry stays until RemoveSession, even if the
// session is gone by then.
std::uint64_t Service::AddSession(std::weak_ptr<Session> session) {
    std::lock_guard<std::mutex> lock(mSessionsMutex);
    std::uint64_t id = mNextSession++;
    mSessions[id] = std::move(session);
    return id;
}

void Service::RemoveSession(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mSessionsMutex);
    mSessions.erase(id);
}

// Returns strong pointers, so the caller can work through the sessions after the lock is released
// without one vanishing halfway.
std::vector<std::shared_ptr<Session>> Service::Sessions() {
    std::vector<std::shared_ptr<Session>> out;
    std::lock_guard<std::mutex> lock(mSessionsMutex);
    for (auto& [id, weak] : mSessions)
        if (auto s = weak.lock()) out.push_back(s);
    return out;
}

// Makes this session the one that gets the account's notifications and returns the one it replaced
// on this node, for the caller to deal with. Signing in again on the same session returns null.
std::shared_ptr<Session> Service::SignIn(std::int64_t account, std::shared_ptr<Session> session) {
    std::shared_ptr<Session> previous;
    {
        std::lock_guard<std::mutex> lock(mDirectoryMutex);
        std::weak_ptr<Session>& slot = mDirectory[account];
        previous = slot.lock();
        slot = session;
    }
    if (mBus) {
        // Signed in on another node as well: that node signs its connection out.
        std::string before = mBus->ClaimPresence(account);
        // An earlier claim by this very node needs no record: that session was found in the
        // directory above and is returned instead.
        if (!before.empty() && before != mBus->node()) mBus->Send(before, {"E", std::to_string(account)});
    }
    return previous == session ? nullptr : previous;
}

void Service::SignOut(std::int64_t account, const Session* session) {
    {
        std::lock_guard<std::mutex> lock(mDirectoryMutex);
        auto it = mDirectory.find(account);
        if (it == mDirectory.end()) return;
        auto current = it->second.lock();
        // A newer session holding the account is left alone, so the late sign-out of a replaced
        // connection neither removes it nor drops its presence. An entry whose session has already
        // gone is cleared.
        if (current && current.get() != session) return;
        mDirectory.erase(it);
    }
    // Reached only when an entry was removed here. After an "E" record has taken the entry away,
    // SignOut returns early and the other node's presence stays.
    if (mBus) mBus->DropPresence(account);
}

bool Service::Online(std::int64_t account) {
    if (SessionOf(account)) return true;
    return mBus && !mBus->PresenceOf(account).empty();
}

// Tries the session on this node first, then the node that holds the account's presence. For
// someone signed in nowhere the text is dropped, not stored.
void Service::NotifyAccount(std::int64_t account, const std::string& text) {
    if (auto s = SessionOf(account)) return s->Deliver(std::make_shared<const std::string>(text));
    if (!mBus) return;
    std::string node = mBus->PresenceOf(account);
    // A presence that names this node without a session here is left over; sending to ourselves
    // would find nobody either.
    if (!node.empty() && node != mBus->node()) mBus->Send(node, {"D", std::to_string(account), text});
}

std::vector<std::int64_t> Service::LocalAccounts() {
    std::vector<std::int64_t> out;
    std::lock_guard<std::mutex> lock(mDirectoryMutex);
    for (const auto& [account, session] : mDirectory) out.push_back(account);
    return out;
}

// Null both for an account that is not signed in and for one whose session has just gone.
std::shared_ptr<Session> Service::SessionOf(std::int64_t account) {
    std::lock_guard<std::mutex> lock(mDirectoryMutex);
    auto it = mDirectory.find(account);
    return it == mDirectory.end() ? nullptr : it->second.lock();
}

// Milliseconds until this name may be tried again, or nothing when it may be tried now. Only reads
// the record; SigninResult does the counting.
std::optional<std::int64_t> Service::SigninWait(const std::string& nameKey) {
    std::lock_guard<std::mutex> lock(mFailuresMutex);
    auto it = mFailures.find(nameKey);
    if (it == mFailures.end() || it->second.count < mSettings.signinFreeFailures) return std::nullopt;
    auto now = std::chrono::steady_clock::now();
    if (now >= it->second.next) return std::nullopt;
    // duration_cast cuts off fractions, so one is added: with 0.4 ms left the answer is 1, not 0,
    // and a caller who waits that long is not too early.
    return std::chrono::duration_cast<std::chrono::milliseconds>(it->second.next - now).count() + 1;
}

// Counts failures per name, and one success wipes the count. With 3 free failures, a backoff of
// 1000 ms and a limit of 60000, the third failure gives a wait of 1000 ms, the fourth 2000, the
// fifth 4000, and the ninth would give 64000 but is held at 60000.
void Service::SigninResult(const std::string& nameKey, bool ok) {
    std::lock_guard<std::mutex> lock(mFailuresMutex);
    if (ok) {
        mFailures.erase(nameKey);
        return;
    }
    // Guessing at many names must not grow this without bound: forget the ones free to try again.
    if (mFailures.size() >= 100000) {
        auto now = std::chrono::steady_clock::now();
        // The count goes with the entry, so a name dropped here starts again with its free
        // failures.
        std::erase_if(mFailures, [now](const auto& entry) { return entry.second.next <= now; });
    }
    Failures& f = mFailures[nameKey];
    ++f.count;
    if (f.count < mSettings.signinFreeFailures) return;
    // Bounded so that a long run of failures cannot push the shift beyond the width of the number.
    std::int64_t doublings = std::min<std::int64_t>(f.count - mSettings.signinFreeFailures, 30);
    std::int64_t ms = std::min<std::int64_t>(mSettings.signinBackoffMs << doublings, mSettings.signinBackoffMaxMs);
    f.next = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// The index holds the room weakly, so the returned pointer is what keeps a new room alive until
// something else holds it. Without a bus no index is needed, as no record will ask for the room by
// id.
std::shared_ptr<Room> Service::NewRoom(Room::Kind kind, int capacity, std::uint32_t variant) {
    // Room ids are the cluster's, so a room is named the same on every node.
    std::string id = "r" + std::to_string(mBus ? mBus->NextId("room") : mNextRoom++);
    Log::Event("room", {{"room", id}, {"state", "created"}, {"kind", kind == Room::Kind::Quick ? "quick" : "invited"},
                        {"variant", variant}});
    auto room = std::make_shared<Room>(*this, NextExecutor(), id, kind, capacity, variant);
    if (mBus) {
        std::lock_guard<std::mutex> lock(mRoomIndexMutex);
        mRoomIndex[id] = room;
    }
    return room;
}

std::shared_ptr<Room> Service::FindRoom(const std::string& id) {
    std::lock_guard<std::mutex> lock(mRoomIndexMutex);
    auto it = mRoomIndex.find(id);
    return it == mRoomIndex.end() ? nullptr : it->second.lock();
}

std::shared_ptr<Room> Service::RoomAt(const std::string& host, const std::string& id) {
    if (host == mBus->node()) return FindRoom(id);
    std::lock_guard<std::mutex> lock(mRoomIndexMutex);
    std::weak_ptr<Room>& slot = mRoomIndex[id];
    std::shared_ptr<Room> room = slot.lock();
    if (!room) {
        // Kind, capacity and variant are only filled in here; the node that hosts the room holds
        // the real ones.
        room = std::make_shared<Room>(*this, NextExecutor(), id, Room::Kind::Quick, 0, 0, host);
        slot = room;
    }
    return room;
}

void Service::ForgetRoom(const std::string& id) {
    if (!mBus) return;
    std::lock_guard<std::mutex> lock(mRoomIndexMutex);
    auto it = mRoomIndex.find(id);
    if (it != mRoomIndex.end() && it->second.expired()) mRoomIndex.erase(it);
}

// Pairs players per variant on a single node. A finds the queue empty, opens r1 and queues it; B
// takes r1 out and joins it; C finds the queue empty again and opens r2. `done` is called once a
// room has taken the player.
void Service::QuickMatch(std::shared_ptr<Session> session, std::uint32_t variant, std::int64_t account, std::string name,
                         Entered done) {
    if (mBus) return QuickMatchShared(std::move(session), variant, account, std::move(name), std::move(done));
    std::lock_guard<std::mutex> lock(mMatchMutex);
    std::deque<std::weak_ptr<Room>>& waiting = mWaiting[variant];
    std::shared_ptr<Room> room;
    // Taking a room out of the queue is what keeps a third player from being sent to it. Rooms
    // that no longer exist are passed over.
    while (!room && !waiting.empty()) {
        room = waiting.front().lock();
        waiting.pop_front();
    }
    if (!room) {
        room = NewRoom(Room::Kind::Quick, 2, variant);
        waiting.push_back(room);
    }
    // Joined while the lock is held, so whoever waited longest is first in the room.
    room->Join(session, account, name, [this, room, session, variant, account, name, done](std::optional<Participant> who) {
        // This runs later on the room's strand, without mMatchMutex, so calling QuickMatch again
        // can take that lock.
        if (!who) {
            // The waiting player left just before us: look again.
            QuickMatch(session, variant, account, name, done);
            return;
        }
        done(room, who);
    });
}

void Service::QuickMatchShared(std::shared_ptr<Session> session, std::uint32_t variant, std::int64_t account, std::string name,
                               Entered done) {
    // Our own room exists before it is queued, so a player who takes it from the queue at
    // once finds it. If someone is waiting already, ours is never used.
    std::shared_ptr<Room> mine = NewRoom(Room::Kind::Quick, 2, variant);
    // One bus call either hands over a waiting entry or queues ours and returns "". An entry such
    // as "n2|r17" is split at the bar into host "n2" and room "r17".
    std::string taken = mBus->TakeOrQueue(variant, mBus->node() + "|" + mine->id());
    std::shared_ptr<Room> room = mine;
    if (!taken.empty()) {
        std::size_t bar = taken.find('|');
        room = RoomAt(taken.substr(0, bar), taken.substr(bar + 1));
        if (!room) return QuickMatchShared(std::move(session), variant, account, std::move(name), std::move(done));
    }
    room->Join(session, account, name, [this, room, session, variant, account, name, done](std::optional<Participant> who) {
        if (!who) return QuickMatch(session, variant, account, name, done);  // the waiting player left: look again
        done(room, who);
    });
}

// Account ids go out as text, since readers that keep numbers as doubles lose digits above 2^53.
// The result is both what clients see and, with "host" added, what the bus stores.
json Service::InvitationJson(const Invitation& inv) const {
    return {{"id", inv.id},
            {"room", inv.roomId},
            {"inviter", {{"id", std::to_string(inv.inviter)}, {"name", inv.inviterName}}},
            {"variant", inv.variant},
            {"expires", inv.expires}};
}

void Service::CreateInvited(std::shared_ptr<Session> session, std::int64_t account, std::string name,
                            std::vector<Invitee> invitees, std::uint32_t variant,
                            std::function<void(std::shared_ptr<Room>, std::optional<Participant>, json)> done) {
    // The inviter takes a place too, so two invitees make a room for three.
    std::shared_ptr<Room> room = NewRoom(Room::Kind::Invited, static_cast<int>(invitees.size()) + 1, variant);
    json sent = json::array();
    std::vector<std::pair<std::int64_t, json>> notes;
    {
        std::lock_guard<std::mutex> lock(mInvitationsMutex);
        for (const Invitee& who : invitees) {
            Invitation inv{"i" + std::to_string(mBus ? mBus->NextId("invitation") : mNextInvitation++), room, room->id(), account, name,
                           who.account, variant, NowSeconds() + mSettings.invitationTtlS};
            sent.push_back({{"id", inv.id}, {"to", {{"id", std::to_string(who.account)}, {"name", who.name}}}});
            // Only prepared here; it is sent once the inviter has joined.
            notes.emplace_back(who.account, json{{"note", "invitation"}, {"invitation", InvitationJson(inv)}, {"auto_accept", false}});
            if (mBus) {
                // Kept where every node finds it; the host remembers it to cancel it with the room.
                json shared = InvitationJson(inv);
                shared["host"] = mBus->node();
                mBus->PutInvitation(inv.id, who.account, shared.dump(), mSettings.invitationTtlS);
                mHostedInvitations[room->id()].emplace_back(who.account, inv.id);
            } else {
                mInvitations[inv.id] = inv;
            }
        }
    }
    // The room gives up after the same time its invitations last, so none of them outlives it by
    // much.
    room->ExpireAfter(std::chrono::seconds(mSettings.invitationTtlS));
    room->Join(session, account, name, [this, room, sent, notes, done](std::optional<Participant> who) {
        // The inviter is answered before the invitees are told, and if the join failed they are
        // not told at all. That way nobody accepts into a room ahead of its inviter.
        done(room, who, sent);
        if (!who) return;
        for (const auto& [invitee, note] : notes) NotifyAccount(invitee, note.dump());
    });
}

json Service::InvitationsFor(std::int64_t account) {
    std::int64_t now = NowSeconds();
    if (mBus) {
        std::vector<json> mine;
        for (const std::string& text : mBus->InvitationsOf(account)) {
            json inv = json::parse(text, nullptr, false);
            // Text that does not parse yields a value that is no object and is skipped instead of
            // throwing; a missing "expires" counts as 0, so as expired.
            if (!inv.is_object() || inv.value("expires", std::int64_t{0}) <= now) continue;
            // Which node hosts the room matters only between nodes and is kept from the client.
            inv.erase("host");
            mine.push_back(std::move(inv));
        }
        std::sort(mine.begin(), mine.end(), [](const json& a, const json& b) {
            std::string x = a.value("id", ""), y = b.value("id", "");
            return x.size() != y.size() ? x.size() < y.size() : x < y;
        });
        // With no invitations this gives an empty array, not null.
        return json(mine);
    }
    // These point into mInvitations, which holds only because the lock is kept until the list has
    // been turned into JSON.
    std::vector<const Invitation*> mine;
    json out = json::array();
    std::lock_guard<std::mutex> lock(mInvitationsMutex);
    for (const auto& [id, inv] : mInvitations)
        if (inv.invitee == account && inv.expires > now) mine.push_back(&inv);
    // Ids count up, but "i10" sorts before "i9" as text.
    std::sort(mine.begin(), mine.end(), [](const Invitation* a, const Invitation* b) {
        return a->id.size() != b->id.size() ? a->id.size() < b->id.size() : a->id < b->id;
    });
    for (const Invitation* inv : mine) out.push_back(InvitationJson(*inv));
    return out;
}

// The invitation is taken out first and checked after, so one that has expired is used up and
// still answers false. `host` and `room` count only when the result is true.
bool Service::TakeSharedInvitation(std::int64_t account, const std::string& invitation, std::string& host, std::string& room) {
    std::optional<std::string> text = mBus->TakeInvitation(invitation, account);
    if (!text) return false;
    json inv = json::parse(*text, nullptr, false);
    if (!inv.is_object() || inv.value("expires", std::int64_t{0}) <= NowSeconds()) return false;
    host = inv.value("host", "");
    room = inv.value("room", "");
    return !host.empty() && !room.empty();
}

// False means the invitation was not there for this account, had expired or its room is gone, and
// `done` is not called. True means only that a join is under way: `done` may still get no
// participant.
bool Service::Accept(std::shared_ptr<Session> session, std::int64_t account, std::string name, const std::string& invitation,
                     Entered done) {
    std::shared_ptr<Room> room;
    if (mBus) {
        std::string host, id;
        if (!TakeSharedInvitation(account, invitation, host, id) || !(room = RoomAt(host, id))) return false;
        room->Join(session, account, std::move(name), [room, done](std::optional<Participant> who) { done(room, who); });
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(mInvitationsMutex);
        auto it = mInvitations.find(invitation);
        if (it == mInvitations.end() || it->second.invitee != account || it->second.expires <= NowSeconds()) return false;
        room = it->second.room.lock();
        // Erased under the same lock that found it, so of two accepts arriving together only one
        // gets through.
        mInvitations.erase(it);
    }
    if (!room) return false;
    room->Join(session, account, std::move(name), [room, done](std::optional<Participant> who) { done(room, who); });
    return true;
}

// One refusal is enough to fail the room for everybody in it, however many others were invited.
bool Service::Decline(std::int64_t account, const std::string& invitation) {
    std::shared_ptr<Room> room;
    if (mBus) {
        std::string host, id;
        if (!TakeSharedInvitation(account, invitation, host, id)) return false;
        // Only the host can fail the room, so the refusal travels there as an "F" record, which
        // OnRecord turns into the same Fail call.
        if (host != mBus->node()) mBus->Send(host, {"F", id, "declined"});
        else if ((room = FindRoom(id))) room->Fail("declined");
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(mInvitationsMutex);
        auto it = mInvitations.find(invitation);
        if (it == mInvitations.end() || it->second.invitee != account) return false;
        room = it->second.room.lock();
        mInvitations.erase(it);
    }
    if (room) room->Fail("declined");
    return true;
}

// The room calls this while holding its own lock, so the code here uses only its plain getters.
// Quick rooms leave the waiting queue; invited rooms withdraw the invitations still open.
void Service::RoomClosed(const Room& room, const std::string& reason) {
    // The text must match what QuickMatchShared queued, character for character, for the bus to
    // find the entry.
    if (mBus && room.kind() == Room::Kind::Quick) return mBus->Unqueue(room.variant(), mBus->node() + "|" + room.id());
    if (room.kind() == Room::Kind::Quick) {
        std::lock_guard<std::mutex> lock(mMatchMutex);
        auto it = mWaiting.find(room.variant());
        if (it != mWaiting.end()) {
            auto& q = it->second;
            q.erase(std::remove_if(q.begin(), q.end(),
                                   [&](const std::weak_ptr<Room>& w) {
                                       auto r = w.lock();
                                       return !r || r.get() == &room;
                                   }),
                    q.end());
            // Drops the empty queue, so the map does not keep an entry for every variant ever
            // played.
            if (q.empty()) mWaiting.erase(it);
        }
        return;
    }
    // Collected first and told at the end, when mInvitationsMutex is free again, because telling
    // them goes through the directory and perhaps the bus.
    std::vector<std::pair<std::int64_t, std::string>> dropped;
    if (mBus) {
        std::vector<std::pair<std::int64_t, std::string>> hosted;
        {
            std::lock_guard<std::mutex> lock(mInvitationsMutex);
            auto it = mHostedInvitations.find(room.id());
            if (it != mHostedInvitations.end()) {
                // Moved out so that the bus calls that follow run without the lock.
                hosted = std::move(it->second);
                mHostedInvitations.erase(it);
            }
        }
        // Only those still unanswered are withdrawn (and told).
        for (auto& [invitee, id] : hosted)
            if (mBus->TakeInvitation(id, 0)) dropped.emplace_back(invitee, id);
    } else {
        std::lock_guard<std::mutex> lock(mInvitationsMutex);
        for (auto it = mInvitations.begin(); it != mInvitations.end();) {
            if (it->second.roomId == room.id()) {
                dropped.emplace_back(it->second.invitee, it->first);
                it = mInvitations.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& [invitee, id] : dropped) {
        // Clients learn only two reasons: "expired" stays as it is, and any other, such as
        // "declined", becomes "cancelled".
        json note{{"note", "invitation.removed"}, {"invitation", id}, {"reason", reason == "expired" ? "expired" : "cancelled"}};
        NotifyAccount(invitee, note.dump());
    }
}

// Each count is read under its own lock, so the figures may be a moment apart from each other.
json Service::Health() {
    std::size_t connections, signedIn;
    {
        std::lock_guard<std::mutex> lock(mSessionsMutex);
        connections = mSessions.size();
    }
    {
        std::lock_guard<std::mutex> lock(mDirectoryMutex);
        signedIn = mDirectory.size();
    }
    json health{{"ok", true}, {"connections", connections}, {"rooms", mRooms.load()}, {"signed_in", signedIn}};
    if (mBus) health["node"] = mBus->node();  // which node of the cluster answered
    return health;
}

// ---- from other nodes ----

void Service::OnRecord(const std::string& from, const std::vector<std::string_view>& f) {
    // A missing field reads as empty and a missing number as 0, so a short record does not reach
    // past the end. The copies matter as well: the fields are only views of the bus's data.
    auto field = [&](std::size_t i) { return i < f.size() ? std::string(f[i]) : std::string(); };
    auto number = [&](std::size_t i) { return std::strtoll(field(i).c_str(), nullptr, 10); };
    const std::string kind = field(0);
    if (kind == "j") {  // join a room hosted here: room, account, name, tag
        if (auto room = FindRoom(field(1))) return room->JoinFrom(from, number(2), field(3), field(4));
        // A room that is gone still gets an answer, with no participant in it; otherwise the join
        // would stay pending on the other node.
        mBus->Send(from, {"J", field(1), field(4), ""});
    } else if (kind == "J") {  // the answer to our join: room, tag, participant or ""
        if (auto room = FindRoom(field(1))) room->JoinAnswered(field(2), f.size() > 3 && !f[3].empty()
                                                                       ? Participant::FromJson(json::parse(f[3], nullptr, false))
                                                                       : std::nullopt);
    } else if (kind == "L") {  // room, participant
        if (auto room = FindRoom(field(1))) room->Leave(field(2));
    } else if (kind == "R") {  // room, from, to (comma-separated, may be empty), reliable, note
        auto room = FindRoom(field(1));
        // Needs exactly the six fields, since `f` is indexed directly from here on.
        if (!room || f.size() != 6) return;
        std::vector<std::string> to;
        // "p1,p2" gives "p1" up to the comma at 2, then "p2" from position 3, where no further
        // comma ends the loop. An empty list skips the loop and leaves `to` empty.
        for (std::size_t start = 0; !f[3].empty();) {
            std::size_t comma = f[3].find(',', start);
            to.emplace_back(f[3].substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        room->Relay(field(2), std::move(to), std::make_shared<const std::string>(f[5]), f[4] == "1");
    } else if (kind == "F") {  // room, reason
        if (auto room = FindRoom(field(1))) room->Fail(field(2));
    } else if (kind == "N" || kind == "P" || kind == "C" || kind == "X" || kind == "Y") {  // to a member of our stand-in
        if (auto room = FindRoom(field(1))) room->FromHost(f);
    } else if (kind == "D") {  // account, notification
        // Looks only at sessions on this node and does not pass the text on, so a notification
        // cannot travel back and forth between nodes.
        if (auto s = SessionOf(number(1)); s && f.size() == 3) s->Deliver(std::make_shared<const std::string>(f[2]));
    } else if (kind == "E") {  // account: signed in on another node, which holds the presence now
        std::int64_t account = number(1);
        std::shared_ptr<Session> s;
        {
            std::lock_guard<std::mutex> lock(mDirectoryMutex);
            auto it = mDirectory.find(account);
            if (it != mDirectory.end()) {
                s = it->second.lock();
                // Erased directly and not through SignOut, which would also drop the presence the
                // other node has just claimed.
                mDirectory.erase(it);
            }
        }
        // Called after the lock is released, so the session can use the directory again, for
        // example to sign out.
        if (s) s->SignedInElsewhere();
    }
}

void Service::OnNodeGone(const std::string& node) {
    std::vector<std::shared_ptr<Room>> rooms;
    {
        std::lock_guard<std::mutex> lock(mRoomIndexMutex);
        for (auto& [id, weak] : mRoomIndex)
            if (auto r = weak.lock()) rooms.push_back(r);
    }
    for (auto& r : rooms) r->NodeGone(node);
}

}  // namespace quenlit::server
