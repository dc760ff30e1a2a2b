#include "Room.h"

#include <boost/asio/post.hpp>

#include <algorithm>

#include "Bus.h"
#include "Log.h"
#include "Service.h"
#include "Session.h"

namespace quenlit::server {

namespace asio = boost::asio;
using nlohmann::json;

// Takes whatever json::parse gave: a failed parse is not an object and yields nullopt, so callers
// need no check of their own. The account travels as decimal text, "42" becoming 42.
std::optional<Participant> Participant::FromJson(const json& j) {
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("name") || !j["name"].is_string() ||
        !j.contains("player") || !j["player"].is_string())
        return std::nullopt;
    return Participant{j["id"].get<std::string>(), j["name"].get<std::string>(), std::strtoll(j["player"].get<std::string>().c_str(), nullptr, 10)};
}

Room::Room(Service& service, asio::any_io_executor executor, std::string id, Kind kind, int capacity, std::uint32_t variant,
           std::string host)
    : mService(service), mStrand(asio::make_strand(executor)), mId(std::move(id)), mKind(kind), mCapacity(capacity),
      mVariant(variant), mExpiry(mStrand), mHost(std::move(host)) {
    // Only the host's copy is counted, so a room spread over several nodes counts once. The
    // destructor tests the same mHost, which keeps +1 and -1 in balance.
    if (mHost.empty()) mService.CountRoom(+1);
}

Room::~Room() {
    if (mHost.empty()) mService.CountRoom(-1);
    mService.ForgetRoom(mId);
}

json Room::ParticipantsJson() const {
    json list = json::array();
    for (const Member& m : mMembers) list.push_back(m.who.Json());
    return list;
}

// Only for members with a node; without a bus the record is dropped.
void Room::Tell(const Member& m, std::vector<std::string> record) {
    if (Bus* bus = mService.bus()) bus->Send(m.node, std::move(record));
}

void Room::Join(std::shared_ptr<Session> session, std::int64_t account, std::string name, Joined done) {
    asio::post(mStrand, [self = shared_from_this(), session, account, name = std::move(name), done = std::move(done)]() mutable {
        std::lock_guard<std::mutex> lock(self->mMutex);
        if (!self->mHost.empty()) {
            // A stand-in asks the host, and admits the member when the answer comes.
            if (self->mState == State::Closed) return done(std::nullopt);
            // Several joins may be waiting on the host at once; the tag in its answer tells which
            // one is meant.
            std::string tag = std::to_string(self->mNextTag++);
            self->mPending[tag] = Pending{session, std::move(done)};
            if (Bus* bus = self->mService.bus()) bus->Send(self->mHost, {"j", self->mId, std::to_string(account), name, tag});
            return;
        }
        // The id is left blank for Admit to fill in, and the empty node marks the member as local.
        self->Admit(Member{Participant{{}, name, account}, session, {}}, std::move(done));
    });
}

void Room::JoinFrom(std::string node, std::int64_t account, std::string name, std::string tag) {
    asio::post(mStrand, [self = shared_from_this(), node = std::move(node), account, name = std::move(name), tag = std::move(tag)]() {
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->Admit(Member{Participant{{}, name, account}, {}, node}, [self, node, tag](std::optional<Participant> who) {
            if (Bus* bus = self->mService.bus()) bus->Send(node, {"J", self->mId, tag, who ? who->Json().dump() : ""});
        });
    });
}

// The caller holds mMutex. Once the room has left Gathering nobody is admitted, even if a member
// has gone since and there is space.
void Room::Admit(Member member, Joined done) {
    if (mState != State::Gathering || static_cast<int>(mMembers.size()) >= mCapacity) {
        done(std::nullopt);
        return;
    }
    // With mNextIndex at 2, room "r7" gives "r7.2". The index only grows, so the id of a member
    // who left is not handed out again.
    member.who.id = mId + "." + std::to_string(mNextIndex++);
    Participant who = member.who;
    mMembers.push_back(std::move(member));
    done(who);
    Progress();
    if (static_cast<int>(mMembers.size()) == mCapacity) Connect();
}

void Room::JoinAnswered(std::string tag, std::optional<Participant> who) {
    // At once, like what the host says next: its progress and connect notes find the member.
    Pending pending;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mPending.find(tag);
        // No such tag: NodeGone may already have taken the join and refused it, and done must not
        // run twice.
        if (it == mPending.end()) return;
        pending = std::move(it->second);
        mPending.erase(it);
        if (who) mMembers.push_back(Member{*who, pending.session, {}});
    }
    // Called after the lock is released, so done may use the room.
    pending.done(who);
}

void Room::Progress() {
    // Rounded down: one of three is 33. A capacity of 0 never gets here, as Admit refuses everyone
    // then.
    int percent = static_cast<int>(100 * mMembers.size() / static_cast<std::size_t>(mCapacity));
    json participants = ParticipantsJson();
    // Serialized once; local sessions share the string and remote members get a copy in their
    // record.
    auto note = std::make_shared<const std::string>(
        json{{"note", "room.progress"}, {"room", mId}, {"percent", percent}, {"participants", participants}}.dump());
    for (const Member& m : mMembers) {
        if (!m.node.empty()) Tell(m, {"P", mId, m.who.id, participants.dump(), *note});
        else if (auto s = m.session.lock()) s->RoomProgress(shared_from_this(), participants, note);
    }
}

// The caller holds mMutex. Each member gets its own list of peers: of "r7.0", "r7.1" and "r7.2",
// the second is given the first and third. A session that has already ended is passed over.
void Room::Connect() {
    mState = State::Connected;
    mExpiry.cancel();
    json participants = ParticipantsJson();
    for (const Member& m : mMembers) {
        std::vector<std::string> peers;
        for (const Member& other : mMembers)
            if (other.who.id != m.who.id) peers.push_back(other.who.id);
        if (!m.node.empty()) Tell(m, {"C", mId, m.who.id, m.who.Json().dump(), participants.dump(), json(peers).dump()});
        else if (auto s = m.session.lock()) s->RoomConnected(shared_from_this(), m.who, participants, peers);
    }
    std::vector<std::string> names;
    for (const Member& m : mMembers) names.push_back(m.who.name);
    Log::Event("room", {{"room", mId}, {"state", "connected"}, {"participants", names}});
}

void Room::Leave(std::string participantId) {
    asio::post(mStrand, [self = shared_from_this(), participantId = std::move(participantId)]() {
        std::lock_guard<std::mutex> lock(self->mMutex);
        if (self->mHost.empty()) return self->Remove(participantId);
        std::erase_if(self->mMembers, [&](const Member& m) { return m.who.id == participantId; });
        if (Bus* bus = self->mService.bus()) bus->Send(self->mHost, {"L", self->mId, participantId});
    });
}

// The caller holds mMutex. An id that is not here is ignored, so a leave that comes after NodeGone
// has removed the member does no harm.
void Room::Remove(const std::string& participantId) {
    auto it = std::find_if(mMembers.begin(), mMembers.end(), [&](const Member& m) { return m.who.id == participantId; });
    if (it == mMembers.end()) return;
    Participant gone = it->who;
    mMembers.erase(it);
    // Fail posts its work instead of doing it here, where mMutex is already held. If the last
    // member left, there is nobody to tell and the room closes as empty below.
    if (mState == State::Gathering && mKind == Kind::Invited && !mMembers.empty()) {
        // An invited room needs everyone it asked for; a waiting quick match simply ends.
        Fail("cancelled");
        return;
    }
    if (mState != State::Closed)
        for (const Member& m : mMembers) {
            if (!m.node.empty()) Tell(m, {"X", mId, m.who.id, gone.Json().dump()});
            else if (auto s = m.session.lock()) s->PeerLeft(shared_from_this(), gone);
        }
    if (mMembers.empty()) Close("empty");
}

// Posted because Remove calls it with mMutex held. The state is tested when the task runs, so a
// room that filled up in the meantime stays connected, and a second Fail finds the room closed and
// does nothing.
void Room::Fail(std::string reason) {
    asio::post(mStrand, [self = shared_from_this(), reason = std::move(reason)]() {
        std::lock_guard<std::mutex> lock(self->mMutex);
        if (self->mState != State::Gathering) return;
        for (const Member& m : self->mMembers) {
            if (!m.node.empty()) self->Tell(m, {"Y", self->mId, m.who.id, reason});
            else if (auto s = m.session.lock()) s->RoomFailed(self, reason);
        }
        self->mMembers.clear();
        self->Close(reason);
    });
}

void Room::ExpireAfter(std::chrono::seconds ttl) {
    asio::post(mStrand, [self = shared_from_this(), ttl]() {
        std::lock_guard<std::mutex> lock(self->mMutex);  // a node going closes rooms from the bus's threads
        // Setting a new time cancels the wait before it, so calling this again starts the period
        // afresh.
        self->mExpiry.expires_after(ttl);
        // A weak hold: a room that closed early need not wait for its timer to go.
        self->mExpiry.async_wait([weak = std::weak_ptr<Room>(self)](const boost::system::error_code& ec) {
            // Cancelled by Connect, by Close or by a newer period. A timer that fired just before
            // the cancel still reaches Fail, which ignores a room no longer gathering.
            if (ec) return;
            if (auto room = weak.lock()) room->Fail("expired");
        });
    });
}

// An empty `to` means everyone but the sender, who is skipped even when listed.
void Room::Relay(const std::string& from, std::vector<std::string> to, std::shared_ptr<const std::string> note, bool reliable) {
    if (!mHost.empty()) {
        // Straight onto the link to the host: the sender's session calls in order, the link keeps it.
        std::string list;
        for (const std::string& p : to) {
            if (!list.empty()) list += ',';
            list += p;
        }
        if (Bus* bus = mService.bus()) bus->Send(mHost, {"R", mId, from, std::move(list), reliable ? "1" : "0", *note});
        return;
    }
    // On the sender's thread: each recipient's session is posted to once, in the sender's order.
    std::lock_guard<std::mutex> lock(mMutex);
    // Only a member speaks here: one let go with its node may still have words on the way.
    if (mState != State::Connected || std::none_of(mMembers.begin(), mMembers.end(), [&](const Member& m) { return m.who.id == from; }))
        return;
    for (const Member& m : mMembers) {
        if (m.who.id == from) continue;
        if (!to.empty() && std::find(to.begin(), to.end(), m.who.id) == to.end()) continue;
        if (!m.node.empty()) Tell(m, {"N", mId, m.who.id, reliable ? "1" : "0", *note});
        else if (auto s = m.session.lock()) s->RoomNote(shared_from_this(), note, reliable);
    }
}

void Room::FromHost(const std::vector<std::string_view>& f) {
    // On the bus's receiving thread, in the host's order.
    std::lock_guard<std::mutex> lock(mMutex);
    // Each record holds its kind, the room, the member it is for, and then what belongs to that
    // kind; four fields are the least, so f[3] can be read below.
    if (f.size() < 4 || mState == State::Closed) return;
    auto it = std::find_if(mMembers.begin(), mMembers.end(), [&](const Member& m) { return m.who.id == f[2]; });
    if (it == mMembers.end()) return;
    std::shared_ptr<Session> s = it->session.lock();
    std::string_view kind = f[0];
    if (kind == "N") {
        if (s && f.size() == 5) s->RoomNote(shared_from_this(), std::make_shared<const std::string>(f[4]), f[3] == "1");
    } else if (kind == "P" && f.size() == 5) {
        // The latest list of participants is kept so that NodeGone can name the peers who are lost
        // with the host. Text that does not parse gives a discarded value, not an exception.
        mKnown = json::parse(f[3], nullptr, false);
        if (s) s->RoomProgress(shared_from_this(), mKnown, std::make_shared<const std::string>(f[4]));
    } else if (kind == "C" && f.size() == 6) {
        std::optional<Participant> me = Participant::FromJson(json::parse(f[3], nullptr, false));
        mKnown = json::parse(f[4], nullptr, false);
        json peers = json::parse(f[5], nullptr, false);
        std::vector<std::string> ids;
        if (peers.is_array())
            for (const json& p : peers)
                if (p.is_string()) ids.push_back(p.get<std::string>());
        if (s && me) s->RoomConnected(shared_from_this(), *me, mKnown, ids);
    } else if (kind == "X") {
        std::optional<Participant> gone = Participant::FromJson(json::parse(f[3], nullptr, false));
        if (!gone) return;
        // The host sends "X" once for each of our members. The first takes the participant off
        // mKnown, the later ones find it gone, and each still tells its own session.
        if (mKnown.is_array())
            for (std::size_t i = 0; i < mKnown.size(); ++i)
                if (mKnown[i].value("id", "") == gone->id) {
                    mKnown.erase(i);
                    break;
                }
        if (s) s->PeerLeft(shared_from_this(), *gone);
    } else if (kind == "Y") {
        // Ends the iterator's use; the session was locked into s above, so it can still be told.
        mMembers.erase(it);
        if (s) s->RoomFailed(shared_from_this(), std::string(f[3]));
    }
}

void Room::NodeGone(const std::string& node) {
    // At once, as the bus says it: what that node sent after this must find it gone.
    auto lost = [&node](const std::string& n) { return node == Bus::kEveryNode ? !n.empty() : n == node; };
    std::map<std::string, Pending> pending;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mHost.empty()) {
            // Ids are gathered first because Remove erases from mMembers, which would upset the
            // loop over it.
            std::vector<std::string> gone;
            for (const Member& m : mMembers)
                if (lost(m.node)) gone.push_back(m.who.id);
            for (const std::string& id : gone) Remove(id);
            return;
        }
        if (!lost(mHost) || mState == State::Closed) return;
        // The room itself is gone: every peer is, as far as our members can tell.
        mState = State::Closed;
        // Taken out under the lock but answered after it is released, at the end, so that done may
        // use the room.
        pending.swap(mPending);
        for (const Member& m : mMembers) {
            auto s = m.session.lock();
            if (!s || !mKnown.is_array()) continue;
            // With a, b and c known and a and b ours, both are told that c left, but not that the
            // other did.
            for (const json& p : mKnown) {
                std::optional<Participant> other = Participant::FromJson(p);
                if (!other || other->id == m.who.id) continue;
                bool ours = std::any_of(mMembers.begin(), mMembers.end(), [&](const Member& x) { return x.who.id == other->id; });
                if (!ours) s->PeerLeft(shared_from_this(), *other);
            }
        }
    }
    for (auto& [tag, p] : pending) p.done(std::nullopt);
}

// The caller holds mMutex, and RoomClosed runs under it too. A second close does nothing.
void Room::Close(const std::string& reason) {
    if (mState == State::Closed) return;
    // Read before the state is overwritten. A connected room closes only when its last member
    // leaves, since Fail acts only while gathering.
    bool connected = mState == State::Connected;
    mState = State::Closed;
    mExpiry.cancel();
    mService.RoomClosed(*this, reason);
    Log::Event("room", {{"room", mId}, {"state", "closed"}, {"reason", connected ? "empty" : reason}});
}

}  // namespace quenlit::server
