// The shared state of the games service that no single connection owns: who is signed in
// where, players waiting for a quick match, pending invitations, and the slowing of
// repeated wrong passwords. Each piece sits behind its own mutex, held only for a few map
// operations and never across I/O; rooms and sessions are reached by posting to them.
// With a bus (several nodes), presence, the quick-match queues and invitations live there
// instead, rooms are found by id, and what the bus brings from other nodes is handed on here.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Bus.h"
#include "Room.h"
#include "Settings.h"
#include "Store.h"

namespace quenlit::server {

class Session;

class Service : public Bus::Handler {
public:
    using Executors = std::function<boost::asio::any_io_executor()>;
    using Entered = std::function<void(std::shared_ptr<Room>, std::optional<Participant>)>;

    // `bus` may be null: one node, everything in memory.
    Service(const Settings& settings, Store& store, Executors nextExecutor, Bus* bus = nullptr);
    ~Service() override;
    Bus* bus() { return mBus; }

    const Settings& settings() const { return mSettings; }
    Store& store() { return mStore; }
    boost::asio::thread_pool& hashPool() { return mHashPool; }
    boost::asio::any_io_executor NextExecutor() { return mNextExecutor(); }
    // A hash of no one's password: checked for unknown names, so they cost as much as known ones.
    const std::string& DummyHash();

    // Connections, for counts and for closing them all at shutdown.
    std::uint64_t AddSession(std::weak_ptr<Session> session);
    void RemoveSession(std::uint64_t id);
    std::vector<std::shared_ptr<Session>> Sessions();

    // The one session signed in as an account; SignIn returns the one it replaces.
    std::shared_ptr<Session> SignIn(std::int64_t account, std::shared_ptr<Session> session);
    void SignOut(std::int64_t account, const Session* session);
    std::shared_ptr<Session> SessionOf(std::int64_t account);
    // Signed in here or on another node.
    bool Online(std::int64_t account);
    // Sends a notification to wherever the account is signed in (nowhere: dropped).
    void NotifyAccount(std::int64_t account, const std::string& text);

    // Wrong-password slowing per name: how long to wait before the next try, if at all.
    std::optional<std::int64_t> SigninWait(const std::string& nameKey);
    void SigninResult(const std::string& nameKey, bool ok);

    void QuickMatch(std::shared_ptr<Session> session, std::uint32_t variant, std::int64_t account, std::string name, Entered done);
    struct Invitee {
        std::int64_t account;
        std::string name;
    };
    // Creates a room for the inviter and one invitation for each invitee; `done` also gets the
    // invitations (id and addressee) for the reply.
    void CreateInvited(std::shared_ptr<Session> session, std::int64_t account, std::string name, std::vector<Invitee> invitees,
                       std::uint32_t variant, std::function<void(std::shared_ptr<Room>, std::optional<Participant>, nlohmann::json)> done);
    nlohmann::json InvitationsFor(std::int64_t account);
    // False: no such pending invitation for this account.
    bool Accept(std::shared_ptr<Session> session, std::int64_t account, std::string name, const std::string& invitation, Entered done);
    bool Decline(std::int64_t account, const std::string& invitation);

    // Rooms tell the service when they close, so their waits and invitations go too.
    void RoomClosed(const Room& room, const std::string& reason);
    void CountRoom(int delta) { mRooms += delta; }
    void ForgetRoom(const std::string& id);
    nlohmann::json Health();

    void OnRecord(const std::string& from, const std::vector<std::string_view>& fields) override;
    void OnNodeGone(const std::string& node) override;
    std::vector<std::int64_t> LocalAccounts() override;

private:
    struct Invitation {
        std::string id;
        std::weak_ptr<Room> room;
        std::string roomId;
        std::int64_t inviter;
        std::string inviterName;
        std::int64_t invitee;
        std::uint32_t variant;
        std::int64_t expires;
    };
    struct Failures {
        std::int64_t count = 0;
        std::chrono::steady_clock::time_point next{};
    };
    nlohmann::json InvitationJson(const Invitation& inv) const;
    std::shared_ptr<Room> NewRoom(Room::Kind kind, int capacity, std::uint32_t variant);
    std::shared_ptr<Room> FindRoom(const std::string& id);
    // The room `id` of node `host`: the room itself when that is this node, else our stand-in.
    std::shared_ptr<Room> RoomAt(const std::string& host, const std::string& id);
    void QuickMatchShared(std::shared_ptr<Session> session, std::uint32_t variant, std::int64_t account, std::string name, Entered done);
    bool TakeSharedInvitation(std::int64_t account, const std::string& invitation, std::string& host, std::string& room);

    const Settings& mSettings;
    Store& mStore;
    Executors mNextExecutor;
    Bus* mBus;
    boost::asio::thread_pool mHashPool;

    std::once_flag mDummyOnce;
    std::string mDummyHash;

    std::mutex mSessionsMutex;
    std::map<std::uint64_t, std::weak_ptr<Session>> mSessions;
    std::uint64_t mNextSession = 1;

    std::mutex mDirectoryMutex;
    std::map<std::int64_t, std::weak_ptr<Session>> mDirectory;

    std::mutex mFailuresMutex;
    std::map<std::string, Failures> mFailures;

    std::mutex mMatchMutex;
    std::map<std::uint32_t, std::deque<std::weak_ptr<Room>>> mWaiting;

    std::mutex mInvitationsMutex;
    std::map<std::string, Invitation> mInvitations;
    std::map<std::string, std::vector<std::pair<std::int64_t, std::string>>> mHostedInvitations;  // with a bus: room -> invitee, id

    std::mutex mRoomIndexMutex;
    // With a bus: rooms and stand-ins by id, looked up for every message from another node.
    std::unordered_map<std::string, std::weak_ptr<Room>> mRoomIndex;

    std::atomic<std::uint64_t> mNextRoom{1};
    std::atomic<std::uint64_t> mNextInvitation{1};
    std::atomic<int> mRooms{0};
};

}  // namespace quenlit::server
