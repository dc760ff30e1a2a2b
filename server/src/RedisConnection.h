// One hiredis connection, used by one thread at a time: commands with binary-safe arguments,
// pipelining (Append, then Read once per appended command, or Flush and ReadArrived for an
// owner that polls the socket) and the replies as plain values.
// A connection that failed says why in error() and can be opened again with Reconnect().
// A reply that takes longer than `replyTimeoutMs` (0: no limit) fails the connection, so a
// link that went silent is noticed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct redisContext;

namespace quenlit::server {

struct RedisReply {
    enum class Type { Nil, String, Integer, Array, Status, Error };
    Type type = Type::Error;
    std::string text;  // String, Status, Error
    std::int64_t integer = 0;
    std::vector<RedisReply> elements;
    bool failed() const { return type == Type::Error; }
    bool nil() const { return type == Type::Nil; }
};

class RedisConnection {
public:
    RedisConnection(std::string host, int port, int replyTimeoutMs = 0);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    bool ok() const;
    std::string error() const;
    bool Reconnect();
    RedisReply Command(const std::vector<std::string>& args);
    void Append(const std::vector<std::string>& args);
    // The next reply of this connection (blocks); an Error reply when the connection failed.
    RedisReply Read();
    // Wakes a thread blocked in Read() from another thread: its read fails.
    void Interrupt();
    // For an owner that waits on the socket itself, to keep commands going out while replies
    // are due: the socket (-1 without one), writing out what was appended, and, once the socket
    // is readable, every reply that has come in. False when the connection failed.
    int fd() const;
    bool Flush();
    bool ReadArrived(std::vector<RedisReply>& replies);

private:
    std::string mHost;
    int mPort;
    int mReplyTimeoutMs;
    redisContext* mContext = nullptr;
};

// Splits redis://HOST:PORT; false when it is not such an address.
bool ParseRedisUrl(const std::string& url, std::string& host, int& port);

}  // namespace quenlit::server
