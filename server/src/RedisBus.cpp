#include "RedisBus.h"

#include <chrono>

#include "Log.h"

namespace quenlit::server {

namespace {

constexpr char kField = '\x1f';
constexpr char kRecord = '\x1e';
const std::string kPrefix = "quenlit:";

std::string NodeKey(const std::string& node) { return kPrefix + "node:" + node; }
std::string InboxOf(const std::string& node) { return kPrefix + "to:" + node; }
std::string PresenceKey(std::int64_t account) { return kPrefix + "presence:" + std::to_string(account); }
std::string QueueKey(std::uint32_t variant) { return kPrefix + "quick:" + std::to_string(variant); }
std::string InvitationKey(const std::string& id) { return kPrefix + "inv:" + id; }
std::string InviteeKey(std::int64_t account) { return kPrefix + "invs:" + std::to_string(account); }

// Pops waiting rooms until one of a live node comes up; queues ours when none does.
const char* kTakeOrQueue = R"(
while true do
  local r = redis.call('LPOP', KEYS[1])
  if not r then redis.call('RPUSH', KEYS[1], ARGV[1]) return '' end
  local node = string.match(r, '^([^|]*)|')
  if node and redis.call('EXISTS', ARGV[2] .. node) == 1 then return r end
end)";

// Only the node that holds a presence may drop it.
const char* kDropPresence = R"(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0)";

// Keeps this node's players present; one that expired during a pause is claimed again, one
// another node took over is left to it.
const char* kRefresh = R"(
for _, k in ipairs(KEYS) do
  local v = redis.call('GET', k)
  if v == false or v == ARGV[1] then redis.call('SET', k, ARGV[1], 'EX', ARGV[2]) end
end
return 0)";

// Takes an invitation addressed to ARGV[1] ('0': whoever it is for).
const char* kTakeInvitation = R"(
local v = redis.call('GET', KEYS[1])
if not v then return false end
local sep = string.find(v, '|', 1, true)
local who = string.sub(v, 1, sep - 1)
if ARGV[1] ~= '0' and who ~= ARGV[1] then return false end
redis.call('DEL', KEYS[1])
redis.call('SREM', ARGV[2] .. who, ARGV[3])
return string.sub(v, sep + 1))";

std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        std::size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return out;
        start = at + 1;
    }
}

}  // namespace

RedisBus::RedisBus(std::string host, int port, std::int64_t presenceTtlS)
    : mHost(std::move(host)), mPort(port), mTtlS(presenceTtlS), mCalls(mHost, mPort) {
    if (!mCalls.ok()) {
        mError = "cannot reach Redis at " + mHost + ":" + std::to_string(mPort) + ": " + mCalls.error();
        return;
    }
    RedisReply seq = mCalls.Command({"INCR", kPrefix + "node-seq"});
    if (seq.type != RedisReply::Type::Integer) {
        mError = "Redis refused a node id: " + seq.text;
        return;
    }
    mNode = std::to_string(seq.integer);
    mNode.insert(0, 1, 'n');
}

RedisBus::~RedisBus() { Stop(); }

RedisReply RedisBus::Call(const std::vector<std::string>& args) {
    std::lock_guard<std::mutex> lock(mCallMutex);
    RedisReply r = mCalls.Command(args);
    if (r.failed() && !mCalls.ok() && mCalls.Reconnect()) r = mCalls.Command(args);
    return r;
}

void RedisBus::Start(Handler& handler) {
    mHandler = &handler;
    mInbox = std::make_unique<RedisConnection>(mHost, mPort);
    Beat(mCalls);
    // Subscribed before Start returns: nothing sent to this node after that is missed.
    mInbox->Command({"SUBSCRIBE", InboxOf(mNode)});
    mSender = std::thread([this] { SendLoop(); });
    mReceiver = std::thread([this] { ReceiveLoop(); });
    mHeartbeat = std::thread([this] { HeartbeatLoop(); });
}

void RedisBus::Stop() {
    if (mStopping.exchange(true)) return;
    mSendReady.notify_all();
    mBeatWake.notify_all();
    if (mSender.joinable()) mSender.join();
    if (mHeartbeat.joinable()) mHeartbeat.join();
    if (mInbox) mInbox->Interrupt();
    if (mReceiver.joinable()) mReceiver.join();
    if (!mNode.empty() && mCalls.ok()) Call({"DEL", NodeKey(mNode)});
}

void RedisBus::Send(const std::string& node, std::vector<std::string> fields) {
    std::lock_guard<std::mutex> lock(mSendMutex);
    std::string& box = mOutbox[node];
    if (!box.empty()) box += kRecord;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) box += kField;
        box += fields[i];
    }
    ++mCounts[Sent];
    mSendReady.notify_one();
}

void RedisBus::SendLoop() {
    RedisConnection redis(mHost, mPort);
    for (;;) {
        std::map<std::string, std::string> batch;
        std::vector<std::uint64_t> seqs;
        {
            std::unique_lock<std::mutex> lock(mSendMutex);
            mSendReady.wait(lock, [this] { return mStopping || !mOutbox.empty(); });
            if (mOutbox.empty()) return;  // stopping with nothing left
            batch.swap(mOutbox);
            for (auto& [node, records] : batch) seqs.push_back(++mSendSeq[node]);
        }
        std::size_t i = 0;
        for (auto& [node, records] : batch) {
            std::string payload = "H";
            payload += kField;
            payload += mNode;
            payload += kField;
            payload += std::to_string(seqs[i++]);
            payload += kRecord;
            payload += records;
            redis.Append({"PUBLISH", InboxOf(node), payload});
        }
        for (std::size_t k = 0; k < batch.size(); ++k) {
            if (redis.Read().failed()) {
                // The link broke: what was in flight is lost, and the receiver sees the gap.
                ++mCounts[Lost];
                Log::Event("error", {{"error", "bus"}, {"why", "publish failed: " + redis.error()}});
                redis.Reconnect();
                break;
            }
            ++mCounts[Batches];
        }
    }
}

void RedisBus::ReceiveLoop() {
    while (!mStopping) {
        RedisReply r = mInbox->Read();
        if (r.failed()) {
            if (mStopping) return;
            Log::Event("error", {{"error", "bus"}, {"why", "inbox: " + r.text}});
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (mInbox->Reconnect()) mInbox->Command({"SUBSCRIBE", InboxOf(mNode)});
            continue;
        }
        if (r.type == RedisReply::Type::Array && r.elements.size() == 3 && r.elements[0].text == "message") Deliver(r.elements[2].text);
    }
}

void RedisBus::Deliver(const std::string& batch) {
    std::vector<std::string_view> records = Split(batch, kRecord);
    std::vector<std::string_view> head = Split(records[0], kField);
    if (head.size() != 3 || head[0] != "H") return;
    std::string from(head[1]);
    std::uint64_t seq = std::strtoull(std::string(head[2]).c_str(), nullptr, 10);
    std::uint64_t& last = mSeen[from];
    if (seq <= last) {
        ++mCounts[Repeated];
        return;
    }
    if (last != 0 && seq != last + 1) {
        ++mCounts[Gaps];
        Log::Event("error", {{"error", "bus"}, {"why", "batches lost from " + from}, {"after", last}, {"got", seq}});
    }
    last = seq;
    for (std::size_t i = 1; i < records.size(); ++i) {
        ++mCounts[Received];
        mHandler->OnRecord(from, Split(records[i], kField));
    }
}

void RedisBus::HeartbeatLoop() {
    RedisConnection redis(mHost, mPort);
    auto every = std::chrono::milliseconds(std::max<std::int64_t>(100, mTtlS * 1000 / 3));
    while (!mStopping) {
        {
            std::unique_lock<std::mutex> lock(mBeatMutex);
            mBeatWake.wait_for(lock, every, [this] { return mStopping.load(); });
        }
        if (mStopping) return;
        if (!redis.ok()) redis.Reconnect();
        Beat(redis);
    }
}

void RedisBus::Beat(RedisConnection& redis) {
    std::string ttl = std::to_string(mTtlS);
    redis.Command({"SET", NodeKey(mNode), "1", "EX", ttl});
    redis.Command({"SADD", kPrefix + "nodes", mNode});
    std::vector<std::int64_t> accounts = mHandler->LocalAccounts();
    for (std::size_t start = 0; start < accounts.size(); start += 1000) {
        std::vector<std::string> args = {"EVAL", kRefresh, "0"};
        std::size_t end = std::min(accounts.size(), start + 1000);
        args[2] = std::to_string(end - start);
        for (std::size_t i = start; i < end; ++i) args.push_back(PresenceKey(accounts[i]));
        args.push_back(mNode);
        args.push_back(ttl);
        redis.Command(args);
    }
    RedisReply nodes = redis.Command({"SMEMBERS", kPrefix + "nodes"});
    std::vector<std::string> others;
    for (const RedisReply& n : nodes.elements)
        if (n.text != mNode && !mGone.count(n.text)) others.push_back(n.text);
    for (const std::string& n : others) redis.Append({"EXISTS", NodeKey(n)});
    for (const std::string& n : others) {
        RedisReply alive = redis.Read();
        if (alive.type == RedisReply::Type::Integer && alive.integer == 0) {
            mGone.insert(n);
            Log::Event("node", {{"node", n}, {"state", "gone"}});
            mHandler->OnNodeGone(n);
        }
    }
}

std::uint64_t RedisBus::NextId(const std::string& kind) {
    std::lock_guard<std::mutex> lock(mIdMutex);
    auto& [next, end] = mIds[kind];
    if (next == end) {
        // Ids come in blocks, so making a room seldom waits for Redis.
        const std::uint64_t block = 100;
        RedisReply r = Call({"INCRBY", kPrefix + "ids:" + kind, std::to_string(block)});
        end = static_cast<std::uint64_t>(r.integer) + 1;
        next = end - block;
    }
    return next++;
}

std::string RedisBus::ClaimPresence(std::int64_t account) {
    RedisReply r = Call({"SET", PresenceKey(account), mNode, "EX", std::to_string(mTtlS), "GET"});
    return r.type == RedisReply::Type::String ? r.text : "";
}

void RedisBus::DropPresence(std::int64_t account) { Call({"EVAL", kDropPresence, "1", PresenceKey(account), mNode}); }

std::string RedisBus::PresenceOf(std::int64_t account) {
    RedisReply r = Call({"GET", PresenceKey(account)});
    return r.type == RedisReply::Type::String ? r.text : "";
}

std::string RedisBus::TakeOrQueue(std::uint32_t variant, const std::string& mine) {
    RedisReply r = Call({"EVAL", kTakeOrQueue, "1", QueueKey(variant), mine, kPrefix + "node:"});
    return r.type == RedisReply::Type::String ? r.text : "";
}

void RedisBus::Unqueue(std::uint32_t variant, const std::string& mine) { Call({"LREM", QueueKey(variant), "0", mine}); }

void RedisBus::PutInvitation(const std::string& id, std::int64_t invitee, const std::string& text, std::int64_t ttlS) {
    std::string ttl = std::to_string(ttlS);
    Call({"SET", InvitationKey(id), std::to_string(invitee) + "|" + text, "EX", ttl});
    Call({"SADD", InviteeKey(invitee), id});
    Call({"EXPIRE", InviteeKey(invitee), ttl});
}

std::optional<std::string> RedisBus::TakeInvitation(const std::string& id, std::int64_t invitee) {
    RedisReply r = Call({"EVAL", kTakeInvitation, "1", InvitationKey(id), std::to_string(invitee), kPrefix + "invs:", id});
    if (r.type != RedisReply::Type::String) return std::nullopt;
    return r.text;
}

std::vector<std::string> RedisBus::InvitationsOf(std::int64_t invitee) {
    RedisReply ids = Call({"SMEMBERS", InviteeKey(invitee)});
    std::vector<std::string> out;
    if (ids.elements.empty()) return out;
    std::vector<std::string> args = {"MGET"};
    for (const RedisReply& id : ids.elements) args.push_back(InvitationKey(id.text));
    RedisReply values = Call(args);
    for (std::size_t i = 0; i < values.elements.size(); ++i) {
        if (values.elements[i].type != RedisReply::Type::String) {
            Call({"SREM", InviteeKey(invitee), ids.elements[i].text});  // expired
            continue;
        }
        const std::string& v = values.elements[i].text;
        std::size_t sep = v.find('|');
        if (sep != std::string::npos) out.push_back(v.substr(sep + 1));
    }
    return out;
}

}  // namespace quenlit::server
