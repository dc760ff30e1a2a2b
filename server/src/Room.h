// One real-time room: who is in it (in join order), whether it is still gathering or
// connected, and the fan-out of messages. Its state sits behind one mutex. Joins, leaves and
// the rest run later on the room's own strand; a relayed message (the hot path), what a host
// tells its stand-ins and a node going run at once on the caller's thread: that saves a
// thread hop per message and keeps them in the order the bus brought them. The room reaches
// its members only by posting to their sessions, and one sender's relays come from one
// thread in order, so a message from one sender reaches each recipient in the order it was
// sent, after everything the room told that recipient before.
// In a cluster a room lives on one node, its host; a member on another node is reached over
// the bus, and that node keeps a stand-in of the room (same id, `host` set) holding its own
// members: sessions talk to the stand-in as to any room, and it forwards to the host. Both
// links are first in, first out, so order and exactly-once hold across nodes too.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenlit::server {

class Service;
class Session;

struct Participant {
    std::string id;
    std::string name;
    std::int64_t account = 0;
    nlohmann::json Json() const { return {{"id", id}, {"name", name}, {"player", std::to_string(account)}}; }
    // Back from Json() (as another node sent it); nothing when it is not one.
    static std::optional<Participant> FromJson(const nlohmann::json& j);
};

class Room : public std::enable_shared_from_this<Room> {
public:
    enum class Kind { Quick, Invited };
    using Joined = std::function<void(std::optional<Participant>)>;

    // `host` empty: this node hosts the room; else this is the stand-in of that node's room.
    Room(Service& service, boost::asio::any_io_executor executor, std::string id, Kind kind, int capacity, std::uint32_t variant,
         std::string host = {});
    ~Room();
    const std::string& id() const { return mId; }
    const std::string& host() const { return mHost; }
    Kind kind() const { return mKind; }
    std::uint32_t variant() const { return mVariant; }

    // Each of these runs later on the room's strand. `done` gets the new participant, or
    // nothing when the room no longer takes anyone.
    void Join(std::shared_ptr<Session> session, std::int64_t account, std::string name, Joined done);
    void Leave(std::string participantId);
    // Runs at once (see above).
    void Relay(const std::string& from, std::vector<std::string> to, std::shared_ptr<const std::string> note, bool reliable);
    // A gathering room gives up: an invitation was declined or expired.
    void Fail(std::string reason);
    void ExpireAfter(std::chrono::seconds ttl);

    // From the bus, on a host: a player on `node` asks to join; the answer goes back by `tag`.
    void JoinFrom(std::string node, std::int64_t account, std::string name, std::string tag);
    // From the bus, on a stand-in: the host's answer to a join, and what it tells one member;
    // both at once, on the bus's receiving thread.
    void JoinAnswered(std::string tag, std::optional<Participant> who);
    void FromHost(const std::vector<std::string_view>& fields);
    // A node stopped or its link lost messages (Bus::kEveryNode: every other node): its members
    // leave a hosted room; a stand-in of its room loses every peer. At once, on the caller's thread.
    void NodeGone(const std::string& node);

private:
    struct Member {
        Participant who;
        std::weak_ptr<Session> session;
        std::string node;  // empty: on this node
    };
    struct Pending {
        std::weak_ptr<Session> session;
        Joined done;
    };
    enum class State { Gathering, Connected, Closed };

    nlohmann::json ParticipantsJson() const;
    void Admit(Member member, Joined done);
    void Remove(const std::string& participantId);
    // To one member, wherever it is: the session call here, or a record to its node.
    void Tell(const Member& m, std::vector<std::string> record);
    void Progress();
    void Connect();
    void Close(const std::string& reason);

    Service& mService;
    boost::asio::strand<boost::asio::any_io_executor> mStrand;
    // Guards everything below, the expiry timer too. Under it the room only posts to sessions,
    // writes to the bus or tells the service it closed, none of which comes back into a room.
    std::mutex mMutex;
    std::string mId;
    Kind mKind;
    int mCapacity;
    std::uint32_t mVariant;
    State mState = State::Gathering;
    std::vector<Member> mMembers;  // join order
    int mNextIndex = 1;
    boost::asio::steady_timer mExpiry;
    std::string mHost;                 // stand-in only
    std::map<std::string, Pending> mPending;  // stand-in only: joins the host has not answered
    std::uint64_t mNextTag = 1;
    nlohmann::json mKnown = nlohmann::json::array();  // stand-in only: the host's latest list
};

}  // namespace quenlit::server
