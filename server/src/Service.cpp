#include "Service.h"

#include <algorithm>

#include "Crypto.h"
#include "Log.h"
#include "Session.h"

namespace quenlit::server {

using nlohmann::json;

namespace {
std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

Service::Service(const Settings& settings, Store& store, Executors nextExecutor)
    : mSettings(settings), mStore(store), mNextExecutor(std::move(nextExecutor)),
      mHashPool(static_cast<std::size_t>(settings.hashThreads)) {}

Service::~Service() { mHashPool.join(); }

const std::string& Service::DummyHash() {
    std::call_once(mDummyOnce, [this] {
        mDummyHash = Crypto::HashPassword(Crypto::NewToken(), Crypto::CostNamed(mSettings.pwhash)).value_or(std::string());
    });
    return mDummyHash;
}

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

std::vector<std::shared_ptr<Session>> Service::Sessions() {
    std::vector<std::shared_ptr<Session>> out;
    std::lock_guard<std::mutex> lock(mSessionsMutex);
    for (auto& [id, weak] : mSessions)
        if (auto s = weak.lock()) out.push_back(s);
    return out;
}

std::shared_ptr<Session> Service::SignIn(std::int64_t account, std::shared_ptr<Session> session) {
    std::lock_guard<std::mutex> lock(mDirectoryMutex);
    std::weak_ptr<Session>& slot = mDirectory[account];
    std::shared_ptr<Session> previous = slot.lock();
    slot = session;
    return previous == session ? nullptr : previous;
}

void Service::SignOut(std::int64_t account, const Session* session) {
    std::lock_guard<std::mutex> lock(mDirectoryMutex);
    auto it = mDirectory.find(account);
    if (it == mDirectory.end()) return;
    auto current = it->second.lock();
    if (!current || current.get() == session) mDirectory.erase(it);
}

std::shared_ptr<Session> Service::SessionOf(std::int64_t account) {
    std::lock_guard<std::mutex> lock(mDirectoryMutex);
    auto it = mDirectory.find(account);
    return it == mDirectory.end() ? nullptr : it->second.lock();
}

std::optional<std::int64_t> Service::SigninWait(const std::string& nameKey) {
    std::lock_guard<std::mutex> lock(mFailuresMutex);
    auto it = mFailures.find(nameKey);
    if (it == mFailures.end() || it->second.count < mSettings.signinFreeFailures) return std::nullopt;
    auto now = std::chrono::steady_clock::now();
    if (now >= it->second.next) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(it->second.next - now).count() + 1;
}

void Service::SigninResult(const std::string& nameKey, bool ok) {
    std::lock_guard<std::mutex> lock(mFailuresMutex);
    if (ok) {
        mFailures.erase(nameKey);
        return;
    }
    // Guessing at many names must not grow this without bound: forget the ones free to try again.
    if (mFailures.size() >= 100000) {
        auto now = std::chrono::steady_clock::now();
        std::erase_if(mFailures, [now](const auto& entry) { return entry.second.next <= now; });
    }
    Failures& f = mFailures[nameKey];
    ++f.count;
    if (f.count < mSettings.signinFreeFailures) return;
    std::int64_t doublings = std::min<std::int64_t>(f.count - mSettings.signinFreeFailures, 30);
    std::int64_t ms = std::min<std::int64_t>(mSettings.signinBackoffMs << doublings, mSettings.signinBackoffMaxMs);
    f.next = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

std::shared_ptr<Room> Service::NewRoom(Room::Kind kind, int capacity, std::uint32_t variant) {
    std::string id = "r" + std::to_string(mNextRoom++);
    Log::Event("room", {{"room", id}, {"state", "created"}, {"kind", kind == Room::Kind::Quick ? "quick" : "invited"},
                        {"variant", variant}});
    return std::make_shared<Room>(*this, NextExecutor(), id, kind, capacity, variant);
}

void Service::QuickMatch(std::shared_ptr<Session> session, std::uint32_t variant, std::int64_t account, std::string name,
                         Entered done) {
    std::lock_guard<std::mutex> lock(mMatchMutex);
    std::deque<std::weak_ptr<Room>>& waiting = mWaiting[variant];
    std::shared_ptr<Room> room;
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
        if (!who) {
            // The waiting player left just before us: look again.
            QuickMatch(session, variant, account, name, done);
            return;
        }
        done(room, who);
    });
}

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
    std::shared_ptr<Room> room = NewRoom(Room::Kind::Invited, static_cast<int>(invitees.size()) + 1, variant);
    json sent = json::array();
    std::vector<std::pair<std::int64_t, json>> notes;
    {
        std::lock_guard<std::mutex> lock(mInvitationsMutex);
        for (const Invitee& who : invitees) {
            Invitation inv{"i" + std::to_string(mNextInvitation++), room, room->id(), account, name, who.account, variant,
                           NowSeconds() + mSettings.invitationTtlS};
            sent.push_back({{"id", inv.id}, {"to", {{"id", std::to_string(who.account)}, {"name", who.name}}}});
            notes.emplace_back(who.account, json{{"note", "invitation"}, {"invitation", InvitationJson(inv)}, {"auto_accept", false}});
            mInvitations[inv.id] = inv;
        }
    }
    room->ExpireAfter(std::chrono::seconds(mSettings.invitationTtlS));
    room->Join(session, account, name, [this, room, sent, notes, done](std::optional<Participant> who) {
        done(room, who, sent);
        if (!who) return;
        for (const auto& [invitee, note] : notes)
            if (auto s = SessionOf(invitee)) s->Deliver(std::make_shared<const std::string>(note.dump()));
    });
}

json Service::InvitationsFor(std::int64_t account) {
    std::int64_t now = NowSeconds();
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

bool Service::Accept(std::shared_ptr<Session> session, std::int64_t account, std::string name, const std::string& invitation,
                     Entered done) {
    std::shared_ptr<Room> room;
    {
        std::lock_guard<std::mutex> lock(mInvitationsMutex);
        auto it = mInvitations.find(invitation);
        if (it == mInvitations.end() || it->second.invitee != account || it->second.expires <= NowSeconds()) return false;
        room = it->second.room.lock();
        mInvitations.erase(it);
    }
    if (!room) return false;
    room->Join(session, account, std::move(name), [room, done](std::optional<Participant> who) { done(room, who); });
    return true;
}

bool Service::Decline(std::int64_t account, const std::string& invitation) {
    std::shared_ptr<Room> room;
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

void Service::RoomClosed(const Room& room, const std::string& reason) {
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
            if (q.empty()) mWaiting.erase(it);
        }
        return;
    }
    std::vector<std::pair<std::int64_t, std::string>> dropped;
    {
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
        json note{{"note", "invitation.removed"}, {"invitation", id}, {"reason", reason == "expired" ? "expired" : "cancelled"}};
        if (auto s = SessionOf(invitee)) s->Deliver(std::make_shared<const std::string>(note.dump()));
    }
}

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
    return {{"ok", true}, {"connections", connections}, {"rooms", mRooms.load()}, {"signed_in", signedIn}};
}

}  // namespace quenlit::server
