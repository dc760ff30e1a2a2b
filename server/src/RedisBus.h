// The bus on Redis. Each node's inbox is a Redis stream: a sender thread takes everything
// queued for a node and appends it as one entry (many records), numbered per link; a few
// entries may be on the wire at once, so a message need not wait for Redis to confirm the
// last one before it goes. An entry is
// held until Redis confirms it and sent again once a broken link is mended (the receiver drops
// the repeat); the receiver reads its stream on from the last entry it saw, so a break on its
// side loses nothing either. A node cut off for presence_ttl_s (or holding more than a bound)
// gives up: it drops what it held and tells its rooms every other node is gone, as the others
// do of it. An entry that never arrives (Redis lost it) is a gap in the numbers: the receiver
// lets go of the sender's players and asks the sender to let go of its own.
// A heartbeat thread keeps this node's key alive (expiring after presence_ttl_s) and watches the
// other nodes' beats; one silent for three times that is struck off the node list, inbox and
// all. A player's presence names its node and counts only while that node's key lives, so it
// is written at sign-in, not refreshed for every player on every beat. Shared state lives
// under "quenlit:" keys; every step that must not interleave with another node's runs as one
// Lua script.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "Bus.h"
#include "RedisConnection.h"

namespace quenlit::server {

class RedisBus final : public Bus {
public:
    RedisBus(std::string host, int port, std::int64_t presenceTtlS);
    ~RedisBus() override;
    const std::string& error() const { return mError; }

    const std::string& node() const override { return mNode; }
    void Start(Handler& handler) override;
    void Stop() override;
    void Send(const std::string& node, std::vector<std::string> fields) override;
    std::uint64_t NextId(const std::string& kind) override;
    std::string ClaimPresence(std::int64_t account) override;
    void DropPresence(std::int64_t account) override;
    std::string PresenceOf(std::int64_t account) override;
    std::string TakeOrQueue(std::uint32_t variant, const std::string& mine) override;
    void Unqueue(std::uint32_t variant, const std::string& mine) override;
    void PutInvitation(const std::string& id, std::int64_t invitee, const std::string& text, std::int64_t ttlS) override;
    std::optional<std::string> TakeInvitation(const std::string& id, std::int64_t invitee) override;
    std::vector<std::string> InvitationsOf(std::int64_t invitee) override;

    enum Counter { Sent, Batches, Received, Repeated, Gaps, Resent, kCounters };
    std::uint64_t count(Counter c) const { return mCounts[c]; }

private:
    RedisReply Call(const std::vector<std::string>& args);
    void SendLoop();
    void ReceiveLoop();
    void HeartbeatLoop();
    // False when Redis did not answer; `vanished`: this node's key had expired meanwhile.
    bool Beat(RedisConnection& redis, bool& vanished);
    // Gives up on every link: drops what waits to be sent and ends what is shared with others.
    void CutOff(const std::string& why);
    void WakeSender();
    void Deliver(const std::string& batch);

    std::string mHost;
    int mPort;
    std::int64_t mTtlS;
    std::string mError;
    std::string mNode;
    Handler* mHandler = nullptr;

    std::mutex mCallMutex;  // the command connection
    RedisConnection mCalls;
    std::mutex mIdMutex;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> mIds;  // kind -> next, end

    std::mutex mSendMutex;
    // The sender sleeps in poll() on this and its Redis socket; a record queued while it
    // sleeps wakes it.
    int mSendWake = -1;
    bool mSenderAsleep = false;
    std::map<std::string, std::string> mOutbox;  // node -> records, 0x1e between them
    std::size_t mOutboxBytes = 0;
    bool mDropHeld = false;  // the sender drops what it holds (and says so on each link)
    std::map<std::string, std::uint64_t> mSendSeq;
    std::atomic<std::size_t> mHeldBytes{0};  // held by the sender until Redis confirms it
    std::map<std::string, std::uint64_t> mSeen;  // receiving thread only: last batch per sender

    std::mutex mBeatMutex;
    std::condition_variable mBeatWake;
    std::atomic<bool> mOverflow{false};
    // Heartbeat thread only (and Start, before it runs):
    std::set<std::string> mLive, mGone;  // other nodes alive at the last beat; dead ones reported
    bool mBeaten = false;
    std::int64_t mBeats = 0;  // which slice of the players' presence the next beat refreshes
    bool mCutOff = false;
    std::chrono::steady_clock::time_point mLastBeat;

    std::atomic<bool> mStopping{false};
    std::unique_ptr<RedisConnection> mInbox;
    std::atomic<std::uint64_t> mCounts[kCounters] = {};
    std::thread mSender, mReceiver, mHeartbeat;
};

}  // namespace quenlit::server
