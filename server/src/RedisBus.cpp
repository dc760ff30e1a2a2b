#include "RedisBus.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <deque>

#include "Log.h"

namespace quenlit::server {

namespace {

constexpr char kField = '\x1f';
constexpr char kRecord = '\x1e';
const std::string kPrefix = "quenlit:";

const std::string kNodes = kPrefix + "node-beats";  // node -> time of its last beat (ms)
std::string NodeKey(const std::string& node) { return kPrefix + "node:" + node; }
std::string InboxOf(const std::string& node) { return kPrefix + "to:" + node; }
// A record the bus sends itself: "I lost batches from you; let go of what we share".
const std::string kLostRecord = "!lost";

// Replies that take longer than this mean the link went silent.
constexpr int kReplyTimeoutMs = 5000;
// An inbox keeps this many batches its node has not read (a dead node's, until it is struck off).
const std::string kInboxCap = "100000";
// Entries on the wire at once before the sender waits for Redis to confirm some.
constexpr std::size_t kInFlight = 4;
// What the sender may hold for a broken link before it gives up on every link.
constexpr std::size_t kHeldCap = std::size_t{64} << 20;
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

// A cluster-wide counter. One Redis lost (restarted empty, say) starts again from the time in
// microseconds, past every id handed out before: nodes and rooms never get an id twice.
const char* kCount = R"(
if redis.call('EXISTS', KEYS[1]) == 0 then
  local t = redis.call('TIME')
  redis.call('SET', KEYS[1], t[1] .. string.format('%06d', tonumber(t[2])))
end
return redis.call('INCRBY', KEYS[1], ARGV[1]))";

// Only the node that holds a presence may drop it.
const char* kDropPresence = R"(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0)";

// This node's beat: refreshes its key (saying whether it was still there), stamps it in the node
// list, strikes off nodes silent for ARGV[3] ms (deleting their inboxes) and lists the rest,
// each followed by 1 when its key is alive, else 0.
const char* kBeat = R"(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local had = redis.call('SET', ARGV[4] .. ARGV[1], '1', 'EX', ARGV[2], 'GET')
redis.call('ZADD', KEYS[1], now, ARGV[1])
for _, n in ipairs(redis.call('ZRANGEBYSCORE', KEYS[1], '-inf', now - tonumber(ARGV[3]))) do
  redis.call('ZREM', KEYS[1], n)
  redis.call('DEL', ARGV[5] .. n)
end
local out = {}
for _, n in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  out[#out + 1] = n
  out[#out + 1] = redis.call('EXISTS', ARGV[4] .. n)
end
return {had and 1 or 0, out})";

// Redis runs one script at a time and every node's messages wait behind it: a refresh of
// 1,000 players held them up about 4 ms, one of 100 a few tenths of that.
constexpr std::size_t kRefreshChunk = 100;
// A player's presence names its node and counts only while that node's key lives: a node that
// stops beating takes all its players' presence with it. So the entries are written at sign-in
// and a beat refreshes only one slice of them (every player once in kPresenceSlices beats); an
// entry lives three such rounds (beats come every third of a presence time), and is only kept
// from piling up in Redis after its node is gone.
constexpr std::int64_t kPresenceSlices = 30;
constexpr std::int64_t kPresenceLifeTtls = kPresenceSlices;
// Keeps this node's players' entries; one lost (Redis emptied, say) is claimed again, one
// another node took over is left to it.
const char* kRefresh = R"(
for _, k in ipairs(KEYS) do
  local v = redis.call('GET', k)
  if v == false or v == ARGV[1] then redis.call('SET', k, ARGV[1], 'EX', ARGV[2]) end
end
return 0)";

// Claims a presence for ARGV[1]; returns the node that had it, if that node still lives.
const char* kClaimPresence = R"(
local had = redis.call('SET', KEYS[1], ARGV[1], 'EX', ARGV[2], 'GET')
if had and had ~= ARGV[1] and redis.call('EXISTS', ARGV[3] .. had) == 0 then return false end
return had)";

// The node holding a presence, if that node still lives.
const char* kPresenceOf = R"(
local v = redis.call('GET', KEYS[1])
if v and redis.call('EXISTS', ARGV[1] .. v) == 1 then return v end
return false)";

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
    : mHost(std::move(host)), mPort(port), mTtlS(presenceTtlS), mCalls(mHost, mPort, kReplyTimeoutMs),
      mSendWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (mSendWake < 0) {
        mError = "cannot make the bus's wake-up descriptor";
        return;
    }
    if (!mCalls.ok()) {
        mError = "cannot reach Redis at " + mHost + ":" + std::to_string(mPort) + ": " + mCalls.error();
        return;
    }
    RedisReply seq = mCalls.Command({"EVAL", kCount, "1", kPrefix + "node-seq", "1"});
    if (seq.type != RedisReply::Type::Integer) {
        mError = "Redis refused a node id: " + seq.text;
        return;
    }
    mNode = std::to_string(seq.integer);
    mNode.insert(0, 1, 'n');
}

RedisBus::~RedisBus() {
    Stop();
    if (mSendWake >= 0) ::close(mSendWake);
}

void RedisBus::WakeSender() {
    std::uint64_t one = 1;
    if (::write(mSendWake, &one, sizeof one) < 0) {
        // Full only when a wake-up is pending anyway.
    }
}

RedisReply RedisBus::Call(const std::vector<std::string>& args) {
    std::lock_guard<std::mutex> lock(mCallMutex);
    RedisReply r = mCalls.Command(args);
    if (r.failed() && !mCalls.ok() && mCalls.Reconnect()) r = mCalls.Command(args);
    return r;
}

void RedisBus::Start(Handler& handler) {
    mHandler = &handler;
    // The inbox is read from its start: it is this node's own, new with its id.
    mInbox = std::make_unique<RedisConnection>(mHost, mPort, kReplyTimeoutMs);
    bool vanished = false;
    if (Beat(mCalls, vanished)) mLastBeat = std::chrono::steady_clock::now();
    mSender = std::thread([this] { SendLoop(); });
    mReceiver = std::thread([this] { ReceiveLoop(); });
    mHeartbeat = std::thread([this] { HeartbeatLoop(); });
}

void RedisBus::Stop() {
    if (mStopping.exchange(true)) return;
    WakeSender();
    mBeatWake.notify_all();
    if (mSender.joinable()) mSender.join();
    if (mHeartbeat.joinable()) mHeartbeat.join();
    if (mInbox) mInbox->Interrupt();
    if (mReceiver.joinable()) mReceiver.join();
    if (!mNode.empty() && mCalls.ok()) {
        Call({"DEL", NodeKey(mNode)});
        Call({"ZREM", kNodes, mNode});
        Call({"DEL", InboxOf(mNode)});
    }
}

void RedisBus::Send(const std::string& node, std::vector<std::string> fields) {
    bool over, wake;
    {
        std::lock_guard<std::mutex> lock(mSendMutex);
        std::string& box = mOutbox[node];
        std::size_t before = box.size();
        if (!box.empty()) box += kRecord;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) box += kField;
            box += fields[i];
        }
        mOutboxBytes += box.size() - before;
        ++mCounts[Sent];
        wake = std::exchange(mSenderAsleep, false);
        over = mOutboxBytes + mHeldBytes > kHeldCap;
    }
    if (wake) WakeSender();
    if (over && !mOverflow.exchange(true)) mBeatWake.notify_all();
}

void RedisBus::SendLoop() {
    using Clock = std::chrono::steady_clock;
    RedisConnection redis(mHost, mPort, kReplyTimeoutMs);
    struct Batch {
        std::string node;
        std::string payload;
    };
    std::deque<Batch> held;  // oldest first, none of it confirmed yet
    std::size_t written = 0;  // the oldest this many are on the wire, their replies due
    std::set<std::string> jumped;  // links whose numbering skips what was dropped
    bool broken = false;
    Clock::time_point heard = Clock::now();  // the last reply, or the first write when none was due
    std::vector<RedisReply> replies;
    for (;;) {
        bool stopping, dropped = false;
        {
            std::lock_guard<std::mutex> lock(mSendMutex);
            mSenderAsleep = false;
            if (mDropHeld) {
                for (const Batch& b : held) jumped.insert(b.node);
                held.clear();
                mHeldBytes = 0;
                mDropHeld = false;
                dropped = written > 0;
                written = 0;
            }
            stopping = mStopping;
            if (stopping && mOutbox.empty() && held.empty()) return;
            // Past a few entries on the wire, what comes in waits for their replies, to go as one.
            if (written < kInFlight) {
                for (auto& [node, records] : mOutbox) {
                    std::string payload = "H";
                    payload += kField;
                    payload += mNode;
                    payload += kField;
                    payload += std::to_string(++mSendSeq[node]);
                    if (jumped.erase(node)) {
                        payload += kField;
                        payload += "j";
                    }
                    payload += kRecord;
                    payload += records;
                    mHeldBytes += payload.size();
                    held.push_back(Batch{node, std::move(payload)});
                }
                mOutbox.clear();
                mOutboxBytes = 0;
            }
        }
        // Replies still due for what was dropped go with their connection.
        if (dropped) redis.Reconnect();

        std::string failure;
        if (written < held.size()) {
            if (!redis.ok()) redis.Reconnect();
            if (broken) ++mCounts[Resent];
            if (written == 0) heard = Clock::now();
            for (std::size_t i = written; i < held.size(); ++i)
                redis.Append({"XADD", InboxOf(held[i].node), "MAXLEN", "~", kInboxCap, "*", "b", held[i].payload});
            written = held.size();
            if (!redis.Flush()) failure = redis.error();
        }
        if (failure.empty()) {
            // Sleeps until replies or records come in; a broken link is tried again after a pause.
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(heard + std::chrono::milliseconds(kReplyTimeoutMs) - Clock::now());
            int timeoutMs = written ? std::max(0, static_cast<int>(wait.count())) : -1;
            {
                std::lock_guard<std::mutex> lock(mSendMutex);
                if ((!mOutbox.empty() && written < kInFlight) || mStopping != stopping || mDropHeld) timeoutMs = 0;
                else mSenderAsleep = true;
            }
            pollfd fds[2] = {{mSendWake, POLLIN, 0}, {written ? redis.fd() : -1, POLLIN, 0}};
            ::poll(fds, 2, timeoutMs);
            std::uint64_t wakes;
            if ((fds[0].revents & POLLIN) && ::read(mSendWake, &wakes, sizeof wakes) < 0) {
                // Another read emptied it first; nothing is lost.
            }
            if (fds[1].revents) {
                replies.clear();
                if (!redis.ReadArrived(replies)) failure = redis.error();
                for (const RedisReply& r : replies) {
                    if (r.type != RedisReply::Type::String || held.empty()) {
                        failure = r.text;
                        break;
                    }
                    mHeldBytes -= held.front().payload.size();
                    held.pop_front();
                    --written;
                    ++mCounts[Batches];
                    heard = Clock::now();
                    if (broken) {
                        broken = false;
                        Log::Event("bus", {{"state", "mended"}});
                    }
                }
            } else if (written && Clock::now() - heard >= std::chrono::milliseconds(kReplyTimeoutMs)) {
                failure = "no reply in time";
            }
        }
        if (!failure.empty()) {
            // Kept, to be sent again in order; those that got through after all are repeats the
            // receiver drops. Replies still due on this connection are dropped with it.
            if (!broken) Log::Event("error", {{"error", "bus"}, {"why", "the link to Redis broke: " + failure}});
            broken = true;
            redis.Reconnect();
            written = 0;
            if (stopping) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

void RedisBus::ReceiveLoop() {
    const std::string inbox = InboxOf(mNode);
    std::string last = "0";  // the last entry read
    int unTrimmed = 0;
    while (!mStopping) {
        // What was read is trimmed off now and then, in the same round trip as the next read.
        bool trim = unTrimmed >= 256;
        if (trim) mInbox->Append({"XTRIM", inbox, "MINID", "~", last});
        mInbox->Append({"XREAD", "COUNT", "1000", "BLOCK", "1000", "STREAMS", inbox, last});
        if (trim) {
            mInbox->Read();
            unTrimmed = 0;
        }
        RedisReply r = mInbox->Read();
        if (r.failed()) {
            if (mStopping) return;
            Log::Event("error", {{"error", "bus"}, {"why", "inbox: " + r.text}});
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            mInbox->Reconnect();
            continue;
        }
        // [[inbox, [[id, [field, value, ...]], ...]]], or nil when nothing came in time.
        if (r.type != RedisReply::Type::Array || r.elements.size() != 1 || r.elements[0].elements.size() != 2) continue;
        for (const RedisReply& entry : r.elements[0].elements[1].elements) {
            if (entry.elements.size() != 2) continue;
            last = entry.elements[0].text;
            ++unTrimmed;
            const std::vector<RedisReply>& kv = entry.elements[1].elements;
            for (std::size_t i = 0; i + 1 < kv.size(); i += 2)
                if (kv[i].text == "b") Deliver(kv[i + 1].text);
        }
    }
}

void RedisBus::Deliver(const std::string& batch) {
    std::vector<std::string_view> records = Split(batch, kRecord);
    std::vector<std::string_view> head = Split(records[0], kField);
    if ((head.size() != 3 && head.size() != 4) || head[0] != "H") return;
    std::string from(head[1]);
    std::uint64_t seq = std::strtoull(std::string(head[2]).c_str(), nullptr, 10);
    std::uint64_t& last = mSeen[from];
    if (seq <= last) {
        ++mCounts[Repeated];
        return;
    }
    if (last != 0 && seq != last + 1) {
        // Messages from that node are missing: what we share with it cannot go on. Unless it
        // dropped them itself (and so let go already), it is asked to let go of its side too.
        ++mCounts[Gaps];
        bool dropped = head.size() == 4 && head[3] == "j";
        Log::Event("error", {{"error", "bus"}, {"why", "batches lost from " + from}, {"after", last}, {"got", seq}, {"dropped", dropped}});
        mHandler->OnNodeGone(from);
        if (!dropped) Send(from, {kLostRecord});
    }
    last = seq;
    for (std::size_t i = 1; i < records.size(); ++i) {
        ++mCounts[Received];
        std::vector<std::string_view> fields = Split(records[i], kField);
        if (fields[0] == kLostRecord) {
            Log::Event("error", {{"error", "bus"}, {"why", from + " lost batches from us"}});
            mHandler->OnNodeGone(from);
            continue;
        }
        mHandler->OnRecord(from, fields);
    }
}

void RedisBus::HeartbeatLoop() {
    RedisConnection redis(mHost, mPort, kReplyTimeoutMs);
    auto every = std::chrono::milliseconds(std::max<std::int64_t>(100, mTtlS * 1000 / 3));
    while (!mStopping) {
        {
            std::unique_lock<std::mutex> lock(mBeatMutex);
            mBeatWake.wait_for(lock, every, [this] { return mStopping || mOverflow; });
        }
        if (mStopping) return;
        if (mOverflow.exchange(false)) CutOff("too much is waiting for a broken link to Redis");
        if (!redis.ok()) redis.Reconnect();
        bool vanished = false;
        auto now = std::chrono::steady_clock::now();
        if (Beat(redis, vanished)) {
            // Our key lapsed: the others have let go of us, so we let go of them.
            if (vanished && !mCutOff) CutOff("this node was taken for gone");
            if (mCutOff) Log::Event("bus", {{"state", "back"}});
            mCutOff = false;
            mLastBeat = now;
        } else if (!mCutOff && now - mLastBeat >= std::chrono::seconds(mTtlS)) {
            CutOff("Redis out of reach for the presence time");
        }
    }
}

void RedisBus::CutOff(const std::string& why) {
    Log::Event("error", {{"error", "bus"}, {"why", why}});
    {
        std::lock_guard<std::mutex> lock(mSendMutex);
        mOutbox.clear();
        mOutboxBytes = 0;
        mDropHeld = true;
    }
    WakeSender();
    if (mCutOff) return;
    mCutOff = true;
    mHandler->OnNodeGone(kEveryNode);
}

bool RedisBus::Beat(RedisConnection& redis, bool& vanished) {
    std::string ttl = std::to_string(mTtlS);
    RedisReply beat = redis.Command({"EVAL", kBeat, "1", kNodes, mNode, ttl, std::to_string(3 * mTtlS * 1000), kPrefix + "node:",
                                     kPrefix + "to:"});
    if (beat.type != RedisReply::Type::Array || beat.elements.size() != 2) return false;
    // Our key was gone (or this is the first beat): Redis may have lost the entries too, so all
    // of them are written again.
    bool all = beat.elements[0].integer == 0;
    vanished = mBeaten && beat.elements[0].integer == 0;
    mBeaten = true;
    std::int64_t slice = mBeats++ % kPresenceSlices;
    std::vector<std::string> keys;
    for (std::int64_t account : mHandler->LocalAccounts())
        if (all || account % kPresenceSlices == slice) keys.push_back(PresenceKey(account));
    std::string life = std::to_string(mTtlS * kPresenceLifeTtls);
    for (std::size_t start = 0; start < keys.size(); start += kRefreshChunk) {
        std::vector<std::string> args = {"EVAL", kRefresh, "0"};
        std::size_t end = std::min(keys.size(), start + kRefreshChunk);
        args[2] = std::to_string(end - start);
        for (std::size_t i = start; i < end; ++i) args.push_back(std::move(keys[i]));
        args.push_back(mNode);
        args.push_back(life);
        redis.Command(args);
    }
    // A node is reported gone once: when its key lapses, or when it leaves the list (stopped
    // cleanly, or struck off before we saw it lapse). One that beats again is watched again.
    std::set<std::string> live, listed;
    const std::vector<RedisReply>& nodes = beat.elements[1].elements;
    for (std::size_t i = 0; i + 1 < nodes.size(); i += 2) {
        const std::string& n = nodes[i].text;
        if (n == mNode) continue;
        listed.insert(n);
        if (nodes[i + 1].integer == 1) {
            live.insert(n);
            if (mGone.erase(n)) Log::Event("node", {{"node", n}, {"state", "back"}});
        } else if (!mGone.count(n)) {
            mGone.insert(n);
            mLive.erase(n);
            Log::Event("node", {{"node", n}, {"state", "gone"}});
            mHandler->OnNodeGone(n);
        }
    }
    for (const std::string& n : mLive)
        if (!listed.count(n)) {
            Log::Event("node", {{"node", n}, {"state", "gone"}});
            mHandler->OnNodeGone(n);
        }
    std::erase_if(mGone, [&](const std::string& n) { return !listed.count(n); });
    mLive = std::move(live);
    return true;
}

std::uint64_t RedisBus::NextId(const std::string& kind) {
    std::lock_guard<std::mutex> lock(mIdMutex);
    auto& [next, end] = mIds[kind];
    if (next == end) {
        // Ids come in blocks, so making a room seldom waits for Redis.
        const std::uint64_t block = 100;
        RedisReply r = Call({"EVAL", kCount, "1", kPrefix + "ids:" + kind, std::to_string(block)});
        end = static_cast<std::uint64_t>(r.integer) + 1;
        next = end - block;
    }
    return next++;
}

std::string RedisBus::ClaimPresence(std::int64_t account) {
    RedisReply r = Call({"EVAL", kClaimPresence, "1", PresenceKey(account), mNode, std::to_string(mTtlS * kPresenceLifeTtls), kPrefix + "node:"});
    return r.type == RedisReply::Type::String ? r.text : "";
}

void RedisBus::DropPresence(std::int64_t account) { Call({"EVAL", kDropPresence, "1", PresenceKey(account), mNode}); }

std::string RedisBus::PresenceOf(std::int64_t account) {
    RedisReply r = Call({"EVAL", kPresenceOf, "1", PresenceKey(account), kPrefix + "node:"});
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
