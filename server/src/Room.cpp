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

void Room::Tell(const Member& m, std::vector<std::string> record) {
    if (Bus* bus = mService.bus()) bus->Send(m.node, std::move(record));
}

void Room::Join(std::shared_ptr<Session> session, std::int64_t account, std::string name, Joined done) {
    asio::post(mStrand, [self = shared_from_this(), session, account, name = std::move(name), done = std::move(done)]() mutable {
        if (!self->mHost.empty()) {
            // A stand-in asks the host, and admits the member when the answer comes.
            if (self->mState == State::Closed) return done(std::nullopt);
            std::string tag = std::to_string(self->mNextTag++);
            self->mPending[tag] = Pending{session, std::move(done)};
            if (Bus* bus = self->mService.bus()) bus->Send(self->mHost, {"j", self->mId, std::to_string(account), name, tag});
            return;
        }
        self->Admit(Member{Participant{{}, name, account}, session, {}}, std::move(done));
    });
}

void Room::JoinFrom(std::string node, std::int64_t account, std::string name, std::string tag) {
    asio::post(mStrand, [self = shared_from_this(), node = std::move(node), account, name = std::move(name), tag = std::move(tag)]() {
        self->Admit(Member{Participant{{}, name, account}, {}, node}, [self, node, tag](std::optional<Participant> who) {
            if (Bus* bus = self->mService.bus()) bus->Send(node, {"J", self->mId, tag, who ? who->Json().dump() : ""});
        });
    });
}

void Room::Admit(Member member, Joined done) {
    if (mState != State::Gathering || static_cast<int>(mMembers.size()) >= mCapacity) {
        done(std::nullopt);
        return;
    }
    member.who.id = mId + "." + std::to_string(mNextIndex++);
    Participant who = member.who;
    mMembers.push_back(std::move(member));
    done(who);
    Progress();
    if (static_cast<int>(mMembers.size()) == mCapacity) Connect();
}

void Room::JoinAnswered(std::string tag, std::optional<Participant> who) {
    asio::post(mStrand, [self = shared_from_this(), tag = std::move(tag), who = std::move(who)]() {
        auto it = self->mPending.find(tag);
        if (it == self->mPending.end()) return;
        Pending pending = std::move(it->second);
        self->mPending.erase(it);
        if (who) self->mMembers.push_back(Member{*who, pending.session, {}});
        pending.done(who);
    });
}

void Room::Progress() {
    int percent = static_cast<int>(100 * mMembers.size() / static_cast<std::size_t>(mCapacity));
    json participants = ParticipantsJson();
    auto note = std::make_shared<const std::string>(
        json{{"note", "room.progress"}, {"room", mId}, {"percent", percent}, {"participants", participants}}.dump());
    for (const Member& m : mMembers) {
        if (!m.node.empty()) Tell(m, {"P", mId, m.who.id, participants.dump(), *note});
        else if (auto s = m.session.lock()) s->RoomProgress(shared_from_this(), participants, note);
    }
}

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
        if (self->mHost.empty()) return self->Remove(participantId);
        std::erase_if(self->mMembers, [&](const Member& m) { return m.who.id == participantId; });
        if (Bus* bus = self->mService.bus()) bus->Send(self->mHost, {"L", self->mId, participantId});
    });
}

void Room::Remove(const std::string& participantId) {
    auto it = std::find_if(mMembers.begin(), mMembers.end(), [&](const Member& m) { return m.who.id == participantId; });
    if (it == mMembers.end()) return;
    Participant gone = it->who;
    mMembers.erase(it);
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

void Room::Fail(std::string reason) {
    asio::post(mStrand, [self = shared_from_this(), reason = std::move(reason)]() {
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
        self->mExpiry.expires_after(ttl);
        // A weak hold: a room that closed early need not wait for its timer to go.
        self->mExpiry.async_wait([weak = std::weak_ptr<Room>(self)](const boost::system::error_code& ec) {
            if (ec) return;
            if (auto room = weak.lock()) room->Fail("expired");
        });
    });
}

void Room::Relay(std::string from, std::vector<std::string> to, std::shared_ptr<const std::string> note, bool reliable) {
    if (!mHost.empty()) {
        // Straight onto the link to the host: the sender's session calls in order, the link keeps it.
        std::string list;
        for (const std::string& p : to) {
            if (!list.empty()) list += ',';
            list += p;
        }
        if (Bus* bus = mService.bus()) bus->Send(mHost, {"R", mId, from, list, reliable ? "1" : "0", *note});
        return;
    }
    asio::post(mStrand, [self = shared_from_this(), from = std::move(from), to = std::move(to), note = std::move(note), reliable]() {
        // Only a member speaks here: one let go with its node may still have words on the way.
        if (self->mState != State::Connected ||
            std::none_of(self->mMembers.begin(), self->mMembers.end(), [&](const Member& m) { return m.who.id == from; }))
            return;
        for (const Member& m : self->mMembers) {
            if (m.who.id == from) continue;
            if (!to.empty() && std::find(to.begin(), to.end(), m.who.id) == to.end()) continue;
            if (!m.node.empty()) self->Tell(m, {"N", self->mId, m.who.id, reliable ? "1" : "0", *note});
            else if (auto s = m.session.lock()) s->RoomNote(self, note, reliable);
        }
    });
}

void Room::FromHost(std::vector<std::string> fields) {
    asio::post(mStrand, [self = shared_from_this(), f = std::move(fields)]() {
        if (f.size() < 4 || self->mState == State::Closed) return;
        auto it = std::find_if(self->mMembers.begin(), self->mMembers.end(), [&](const Member& m) { return m.who.id == f[2]; });
        if (it == self->mMembers.end()) return;
        std::shared_ptr<Session> s = it->session.lock();
        const std::string& kind = f[0];
        if (kind == "N") {
            if (s && f.size() == 5) s->RoomNote(self, std::make_shared<const std::string>(f[4]), f[3] == "1");
        } else if (kind == "P" && f.size() == 5) {
            self->mKnown = json::parse(f[3], nullptr, false);
            if (s) s->RoomProgress(self, self->mKnown, std::make_shared<const std::string>(f[4]));
        } else if (kind == "C" && f.size() == 6) {
            std::optional<Participant> me = Participant::FromJson(json::parse(f[3], nullptr, false));
            self->mKnown = json::parse(f[4], nullptr, false);
            json peers = json::parse(f[5], nullptr, false);
            std::vector<std::string> ids;
            if (peers.is_array())
                for (const json& p : peers)
                    if (p.is_string()) ids.push_back(p.get<std::string>());
            if (s && me) s->RoomConnected(self, *me, self->mKnown, ids);
        } else if (kind == "X") {
            std::optional<Participant> gone = Participant::FromJson(json::parse(f[3], nullptr, false));
            if (!gone) return;
            if (self->mKnown.is_array())
                for (std::size_t i = 0; i < self->mKnown.size(); ++i)
                    if (self->mKnown[i].value("id", "") == gone->id) {
                        self->mKnown.erase(i);
                        break;
                    }
            if (s) s->PeerLeft(self, *gone);
        } else if (kind == "Y") {
            self->mMembers.erase(it);
            if (s) s->RoomFailed(self, f[3]);
        }
    });
}

void Room::NodeGone(std::string node) {
    asio::post(mStrand, [self = shared_from_this(), node = std::move(node)]() {
        auto lost = [&node](const std::string& n) { return node == Bus::kEveryNode ? !n.empty() : n == node; };
        if (self->mHost.empty()) {
            std::vector<std::string> gone;
            for (const Member& m : self->mMembers)
                if (lost(m.node)) gone.push_back(m.who.id);
            for (const std::string& id : gone) self->Remove(id);
            return;
        }
        if (!lost(self->mHost) || self->mState == State::Closed) return;
        // The room itself is gone: every peer is, as far as our members can tell.
        self->mState = State::Closed;
        for (auto& [tag, pending] : self->mPending) pending.done(std::nullopt);
        self->mPending.clear();
        for (const Member& m : self->mMembers) {
            auto s = m.session.lock();
            if (!s || !self->mKnown.is_array()) continue;
            for (const json& p : self->mKnown) {
                std::optional<Participant> other = Participant::FromJson(p);
                if (!other || other->id == m.who.id) continue;
                bool ours = std::any_of(self->mMembers.begin(), self->mMembers.end(), [&](const Member& x) { return x.who.id == other->id; });
                if (!ours) s->PeerLeft(self, *other);
            }
        }
    });
}

void Room::Close(const std::string& reason) {
    if (mState == State::Closed) return;
    bool connected = mState == State::Connected;
    mState = State::Closed;
    mExpiry.cancel();
    mService.RoomClosed(*this, reason);
    Log::Event("room", {{"room", mId}, {"state", "closed"}, {"reason", connected ? "empty" : reason}});
}

}  // namespace quenlit::server
