// One real-time room: who is in it (in join order), whether it is still gathering or
// connected, and the fan-out of messages. Everything runs on the room's own strand; the
// room reaches its members only by posting to their sessions, so a message from one sender
// reaches each recipient in the order it was sent.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
};

class Room : public std::enable_shared_from_this<Room> {
public:
    enum class Kind { Quick, Invited };
    using Joined = std::function<void(std::optional<Participant>)>;

    Room(Service& service, boost::asio::any_io_executor executor, std::string id, Kind kind, int capacity, std::uint32_t variant);
    ~Room();
    const std::string& id() const { return mId; }
    Kind kind() const { return mKind; }
    std::uint32_t variant() const { return mVariant; }

    // Each of these runs later on the room's strand. `done` gets the new participant, or
    // nothing when the room no longer takes anyone.
    void Join(std::shared_ptr<Session> session, std::int64_t account, std::string name, Joined done);
    void Leave(std::string participantId);
    void Relay(std::string from, std::vector<std::string> to, std::shared_ptr<const std::string> note, bool reliable);
    // A gathering room gives up: an invitation was declined or expired.
    void Fail(std::string reason);
    void ExpireAfter(std::chrono::seconds ttl);

private:
    struct Member {
        Participant who;
        std::weak_ptr<Session> session;
    };
    enum class State { Gathering, Connected, Closed };

    nlohmann::json ParticipantsJson() const;
    void Progress();
    void Connect();
    void Close(const std::string& reason);

    Service& mService;
    boost::asio::strand<boost::asio::any_io_executor> mStrand;
    std::string mId;
    Kind mKind;
    int mCapacity;
    std::uint32_t mVariant;
    State mState = State::Gathering;
    std::vector<Member> mMembers;  // join order
    int mNextIndex = 1;
    boost::asio::steady_timer mExpiry;
};

}  // namespace quenlit::server
