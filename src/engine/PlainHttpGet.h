// One HTTP/1.1 GET over a plain non-blocking socket, advanced a step at a time without
// ever blocking. It takes only what needs no more than that: an http:// address whose
// host is a numeric IPv4 or [IPv6] address, with no proxy set in the environment (For
// says which). An answer that redirects is not followed: Step says Redirect and the
// caller asks a full client instead. Everything else ends Done, with the status and
// body, or with why it failed; a time-out bounds the whole exchange.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace engine {

class PlainHttpGet {
public:
    enum class Step { Running, Done, Redirect };

    // Null when the address is not one this fetches itself; else the fetch, started.
    static std::unique_ptr<PlainHttpGet> For(const std::string& url, int timeoutMs);
    ~PlainHttpGet();
    PlainHttpGet(const PlainHttpGet&) = delete;
    PlainHttpGet& operator=(const PlainHttpGet&) = delete;

    Step Advance();

    long code() const { return mCode; }
    // Empty once an answer arrived whole (whatever its status); else why none did.
    const std::string& error() const { return mError; }
    const std::string& body() const { return mBody; }

private:
    PlainHttpGet(std::string host, int port, std::string request, int timeoutMs);
    Step Fail(std::string why);
    // Whether the bytes read so far hold a whole answer; fills the status and body then.
    // A malformed answer says why.
    bool Parse(bool closed, std::string& why);

    std::string mHost;
    int mPort;
    std::string mRequest;  // sent from mSent on
    std::size_t mSent = 0;
    std::string mReceived;
    int mFd = -1;
    bool mConnected = false;
    int mConnectError = 0;  // errno of a connection that failed
    std::chrono::steady_clock::time_point mStart, mDeadline;
    long mCode = 0;
    std::string mError, mBody;
    bool mRedirect = false;
};

}  // namespace engine
