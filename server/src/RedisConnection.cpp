/*
 * Wraps one hiredis context: commands are written into its output buffer, and replies come back
 * either through the blocking Read or through Flush and ReadArrived. Replies are copied into plain
 * RedisReply values and the hiredis object is freed at once. The context carries the failure
 * state: once its err is set, the calls that send or read fail until Reconnect replaces it.
 */
#include "RedisConnection.h"

#include <hiredis/hiredis.h>
#include <sys/socket.h>

#include <charconv>

namespace quenlit::server {

namespace {

// A null reply stays an Error, the default type, and so does a type this switch does not know.
// Nested arrays are copied by recursion.
RedisReply Convert(const redisReply* r) {
    RedisReply out;
    if (!r) return out;
    switch (r->type) {
        case REDIS_REPLY_STRING: out.type = RedisReply::Type::String; break;
        case REDIS_REPLY_STATUS: out.type = RedisReply::Type::Status; break;
        case REDIS_REPLY_ERROR: out.type = RedisReply::Type::Error; break;
        case REDIS_REPLY_INTEGER: out.type = RedisReply::Type::Integer; break;
        case REDIS_REPLY_NIL: out.type = RedisReply::Type::Nil; break;
        case REDIS_REPLY_ARRAY: out.type = RedisReply::Type::Array; break;
        default: out.type = RedisReply::Type::Error; break;
    }
    // Copied by length, so text with zero bytes in it arrives whole.
    if (r->str) out.text.assign(r->str, r->len);
    out.integer = r->integer;
    for (std::size_t i = 0; i < r->elements; ++i) out.elements.push_back(Convert(r->element[i]));
    return out;
}

RedisReply Failure(const std::string& why) {
    RedisReply out;
    out.text = why;
    return out;
}

}  // namespace

RedisConnection::RedisConnection(std::string host, int port, int replyTimeoutMs)
    : mHost(std::move(host)), mPort(port), mReplyTimeoutMs(replyTimeoutMs) {
    Reconnect();
}

RedisConnection::~RedisConnection() {
    if (mContext) redisFree(mContext);
}

bool RedisConnection::ok() const { return mContext && mContext->err == 0; }

std::string RedisConnection::error() const {
    if (!mContext) return "out of memory";
    return mContext->err ? mContext->errstr : "";
}

bool RedisConnection::Reconnect() {
    // Commands not yet sent and replies not yet read go with the old context; the owner must
    // append again what still matters.
    if (mContext) redisFree(mContext);
    timeval tv{2, 0};
    mContext = redisConnectWithTimeout(mHost.c_str(), mPort, tv);
    if (ok()) {
        // Connecting is bounded by 2 s; replies by what the owner chose.
        timeval reply{mReplyTimeoutMs / 1000, (mReplyTimeoutMs % 1000) * 1000};
        // 2500 ms becomes 2 s and 500000 µs; 0 gives a zero timeval, which means no limit.
        redisSetTimeout(mContext, reply);
    }
    return ok();
}

// Read hands out replies in the order of the commands, so nothing appended earlier may still await
// its reply here.
RedisReply RedisConnection::Command(const std::vector<std::string>& args) {
    Append(args);
    return Read();
}

// On a failed connection the command is dropped silently; the Read that follows reports the
// failure. hiredis copies the arguments into its buffer, so they need not outlive the call.
void RedisConnection::Append(const std::vector<std::string>& args) {
    if (!ok()) return;
    std::vector<const char*> argv;
    std::vector<std::size_t> lens;
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    redisAppendCommandArgv(mContext, static_cast<int>(args.size()), argv.data(), lens.data());
}

RedisReply RedisConnection::Read() {
    if (!ok()) return Failure("redis: " + error());
    void* raw = nullptr;
    // Sends what is buffered, then blocks for one reply. An error answered by Redis itself also
    // comes out as Type::Error, but leaves ok() true.
    if (redisGetReply(mContext, &raw) != REDIS_OK) return Failure("redis: " + error());
    RedisReply out = Convert(static_cast<redisReply*>(raw));
    freeReplyObject(raw);
    return out;
}

void RedisConnection::Interrupt() {
    // Shuts the socket down without closing it, so the descriptor stays valid for the thread that
    // is reading.
    if (mContext && mContext->fd >= 0) ::shutdown(mContext->fd, SHUT_RDWR);
}

int RedisConnection::fd() const { return ok() ? mContext->fd : -1; }

bool RedisConnection::Flush() {
    // One write may take only part of the buffer; done is set once it is empty.
    for (int done = 0; !done;)
        if (!ok() || redisBufferWrite(mContext, &done) != REDIS_OK) return false;
    return true;
}

bool RedisConnection::ReadArrived(std::vector<RedisReply>& replies) {
    // Reads once from the socket, then takes out each complete reply. After two and a half
    // replies, two are returned and the half stays in the reader for the next call.
    if (!ok() || redisBufferRead(mContext) != REDIS_OK) return false;
    for (;;) {
        void* raw = nullptr;
        if (redisGetReplyFromReader(mContext, &raw) != REDIS_OK) return false;
        if (!raw) return true;
        replies.push_back(Convert(static_cast<redisReply*>(raw)));
        freeReplyObject(raw);
    }
}

bool ParseRedisUrl(const std::string& url, std::string& host, int& port) {
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0) return false;
    std::string rest = url.substr(scheme.size());
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    std::size_t colon = rest.rfind(':');
    host = colon == std::string::npos ? rest : rest.substr(0, colon);
    port = 6379;
    if (colon != std::string::npos) {
        const char* b = rest.data() + colon + 1;
        const char* e = rest.data() + rest.size();
        auto [end, ec] = std::from_chars(b, e, port);
        // The whole rest must be a port: "db:6380/" gives 6380 once the slash is cut, while "db:",
        // "db:70000" and "db:6379/1" are refused.
        if (ec != std::errc() || end != e || port < 1 || port > 65535) return false;
    }
    return !host.empty();
}

}  // namespace quenlit::server
