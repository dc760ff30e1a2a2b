// The bus on Redis. Each node has an inbox channel; a sender thread takes everything queued
// for a node and publishes it as one batch (one PUBLISH carries many records), numbered per
// link so the receiver drops a repeat and notices a gap. A receiving thread reads the inbox;
// a heartbeat thread keeps this node's key and its players' presence alive (expiring after
// presence_ttl_s) and watches the other nodes' keys. Shared state lives under "quenlit:" keys;
// every step that must not interleave with another node's runs as one Lua script.
#pragma once

#include <atomic>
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

    enum Counter { Sent, Batches, Received, Repeated, Gaps, Lost, kCounters };
    std::uint64_t count(Counter c) const { return mCounts[c]; }

private:
    RedisReply Call(const std::vector<std::string>& args);
    void SendLoop();
    void ReceiveLoop();
    void HeartbeatLoop();
    void Beat(RedisConnection& redis);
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
    std::condition_variable mSendReady;
    std::map<std::string, std::string> mOutbox;  // node -> records, 0x1e between them
    std::map<std::string, std::uint64_t> mSendSeq;
    std::map<std::string, std::uint64_t> mSeen;  // receiving thread only: last batch per sender

    std::mutex mBeatMutex;
    std::condition_variable mBeatWake;
    std::set<std::string> mGone;  // heartbeat thread only

    std::atomic<bool> mStopping{false};
    std::unique_ptr<RedisConnection> mInbox;
    std::atomic<std::uint64_t> mCounts[kCounters] = {};
    std::thread mSender, mReceiver, mHeartbeat;
};

}  // namespace quenlit::server
