#include "Room.h"

#include <boost/asio/post.hpp>

#include <algorithm>

#include "Log.h"
#include "Service.h"
#include "Session.h"

namespace quenlit::server {

namespace asio = boost::asio;
using nlohmann::json;

Room::Room(Service& service, asio::any_io_executor executor, std::string id, Kind kind, int capacity, std::uint32_t variant)
    : mService(service), mStrand(asio::make_strand(executor)), mId(std::move(id)), mKind(kind), mCapacity(capacity),
      mVariant(variant), mExpiry(mStrand) {
    mService.CountRoom(+1);
}

Room::~Room() { mService.CountRoom(-1); }

json Room::ParticipantsJson() const {
    json list = json::array();
    for (const Member& m : mMembers) list.push_back(m.who.Json());
    return list;
}

void Room::Join(std::shared_ptr<Session> session, std::int64_t account, std::string name, Joined done) {
    asio::post(mStrand, [self = shared_from_this(), session, account, name = std::move(name), done = std::move(done)]() {
        if (self->mState != State::Gathering || static_cast<int>(self->mMembers.size()) >= self->mCapacity) {
            done(std::nullopt);
            return;
        }
        Participant who{self->mId + "." + std::to_string(self->mNextIndex++), name, account};
        self->mMembers.push_back(Member{who, session});
        done(who);
        self->Progress();
        if (static_cast<int>(self->mMembers.size()) == self->mCapacity) self->Connect();
    });
}

void Room::Progress() {
    int percent = static_cast<int>(100 * mMembers.size() / static_cast<std::size_t>(mCapacity));
    json participants = ParticipantsJson();
    auto note = std::make_shared<const std::string>(
        json{{"note", "room.progress"}, {"room", mId}, {"percent", percent}, {"participants", participants}}.dump());
    for (const Member& m : mMembers)
        if (auto s = m.session.lock()) s->RoomProgress(shared_from_this(), participants, note);
}

void Room::Connect() {
    mState = State::Connected;
    mExpiry.cancel();
    json participants = ParticipantsJson();
    for (const Member& m : mMembers) {
        std::vector<std::string> peers;
        for (const Member& other : mMembers)
            if (other.who.id != m.who.id) peers.push_back(other.who.id);
        if (auto s = m.session.lock()) s->RoomConnected(shared_from_this(), m.who, participants, peers);
    }
    std::vector<std::string> names;
    for (const Member& m : mMembers) names.push_back(m.who.name);
    Log::Event("room", {{"room", mId}, {"state", "connected"}, {"participants", names}});
}

void Room::Leave(std::string participantId) {
    asio::post(mStrand, [self = shared_from_this(), participantId = std::move(participantId)]() {
        auto it = std::find_if(self->mMembers.begin(), self->mMembers.end(), [&](const Member& m) { return m.who.id == participantId; });
        if (it == self->mMembers.end()) return;
        Participant gone = it->who;
        self->mMembers.erase(it);
        if (self->mState == State::Gathering) {
            // An invited room needs everyone it asked for; a waiting quick match simply ends.
            if (self->mKind == Kind::Invited && !self->mMembers.empty()) {
                self->Fail("cancelled");
                return;
            }
            for (const Member& m : self->mMembers)
                if (auto s = m.session.lock()) s->PeerLeft(self, gone);
        } else if (self->mState == State::Connected) {
            for (const Member& m : self->mMembers)
                if (auto s = m.session.lock()) s->PeerLeft(self, gone);
        }
        if (self->mMembers.empty()) self->Close("empty");
    });
}

void Room::Fail(std::string reason) {
    asio::post(mStrand, [self = shared_from_this(), reason = std::move(reason)]() {
        if (self->mState != State::Gathering) return;
        for (const Member& m : self->mMembers)
            if (auto s = m.session.lock()) s->RoomFailed(self, reason);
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
    asio::post(mStrand, [self = shared_from_this(), from = std::move(from), to = std::move(to), note = std::move(note), reliable]() {
        if (self->mState != State::Connected) return;
        for (const Member& m : self->mMembers) {
            if (m.who.id == from) continue;
            if (!to.empty() && std::find(to.begin(), to.end(), m.who.id) == to.end()) continue;
            if (auto s = m.session.lock()) s->RoomNote(self, note, reliable);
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
