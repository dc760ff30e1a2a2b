/*
 * Fetches one http URL over a non-blocking socket, driven by repeated calls instead of a thread.
 * For screens the URL, builds the request and starts the connection, or returns null when the job
 * belongs to the full client. Each Advance then does what it can without waiting: finish
 * connecting, send, receive, and have Parse read the gathered bytes again from the start. The
 * outcome is left as a code and body, a redirect, or an error text, and the socket is closed as
 * soon as it is known.
 */
#include "engine/PlainHttpGet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/ParseInt.h"

namespace engine {

namespace {

// As much of an answer as the full client keeps (a megabyte of body), and its headers.
constexpr std::size_t MAX_ANSWER = (1u << 20) + (64u << 10);

// The prefix must be given in lower case, since just the text's side is lowered.
bool StartsWithNoCase(const std::string& s, std::size_t at, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i)
        if (at + i >= s.size() || std::tolower(static_cast<unsigned char>(s[at + i])) != prefix[i]) return false;
    return true;
}

// The value of a header line "Name: value" whose lowercase name is given, else nothing.
bool HeaderValue(const std::string& line, const char* name, std::string& value) {
    const std::size_t n = std::strlen(name);
    // The colon must follow the name directly, so "content-length-x: 1" is not taken for
    // "content-length".
    if (!StartsWithNoCase(line, 0, name) || line.size() <= n || line[n] != ':') return false;
    std::size_t b = n + 1, e = line.size();
    while (b < e && (line[b] == ' ' || line[b] == '\t')) ++b;
    while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
    value = line.substr(b, e - b);
    return true;
}

// A proxy the full client would go through.
bool ProxySet() {
    // HTTP_PROXY in capitals is not consulted, as with curl: a CGI server fills that name from a
    // request header.
    for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

// Decodes a chunked body from `data`; true once its last chunk (and trailer) are in.
bool Unchunk(const std::string& data, std::string& body, bool& bad) {
    // Decoding starts afresh on each call, because data holds the body from its first byte.
    body.clear();
    std::size_t at = 0;
    for (;;) {
        const std::size_t eol = data.find("\r\n", at);
        if (eol == std::string::npos) return false;
        std::size_t size = 0, i = at;
        for (; i < eol && std::isxdigit(static_cast<unsigned char>(data[i])); ++i) {
            // Hex digits accumulate from the left: "1A" gives 1 * 16 + 10 = 26.
            size = size * 16 + std::size_t(std::isdigit(static_cast<unsigned char>(data[i])) ? data[i] - '0' : (std::tolower(data[i]) - 'a' + 10));
            // Leaving at the limit also keeps a long run of digits from overflowing size.
            if (size > MAX_ANSWER) break;
        }
        // No digit at all is an error; anything between the digits and the line end, such as a
        // chunk extension, is ignored.
        if (i == at || size > MAX_ANSWER) {
            bad = true;
            return false;
        }
        at = eol + 2;
        // The search starts at the size line's own line end, so "0" followed by two line ends is
        // complete without trailers.
        if (size == 0) return data.find("\r\n\r\n", eol) != std::string::npos;  // trailers end with an empty line
        // The extra 2 is the line end that closes the chunk's data.
        if (data.size() < at + size + 2) return false;
        body.append(data, at, size);
        at += size + 2;
    }
}

}  // namespace

// Null means the URL is not for this client. A socket or connect failure still yields an object,
// and its first Advance reports the error.
std::unique_ptr<PlainHttpGet> PlainHttpGet::For(const std::string& url, int timeoutMs) {
    if (!StartsWithNoCase(url, 0, "http://") || ProxySet()) return nullptr;
    const std::size_t from = 7, end = url.find_first_of("/?#", from);
    const std::string authority = url.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (authority.find('@') != std::string::npos) return nullptr;
    std::string host, port;
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return nullptr;
        host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return nullptr;
            port = authority.substr(close + 2);
        }
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
        if (::inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) != 1) return nullptr;
        in6->sin6_family = AF_INET6;
        len = sizeof(sockaddr_in6);
    } else {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
        auto* in4 = reinterpret_cast<sockaddr_in*>(&addr);
        // inet_pton takes numeric addresses and no names, so a URL with a host name is turned down
        // here and no lookup can block the caller.
        if (::inet_pton(AF_INET, host.c_str(), &in4->sin_addr) != 1) return nullptr;
        in4->sin_family = AF_INET;
        len = sizeof(sockaddr_in);
    }
    int portNumber = 80;
    if (!port.empty()) {
        const std::optional<int> p = ParseInt<int>(port, 1, 65535);
        if (!p) return nullptr;
        portNumber = *p;
    }
    const auto netPort = htons(static_cast<std::uint16_t>(portNumber));
    if (addr.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port = netPort;
    else
        reinterpret_cast<sockaddr_in*>(&addr)->sin_port = netPort;

    // From the first '/' or '?' up to any fragment; a bare query still asks for "/".
    const std::string rest = end == std::string::npos ? std::string() : url.substr(end, url.find('#', end) - end);
    std::string path;
    if (rest.empty() || rest[0] != '/') path = "/";
    path += rest;
    // Anything that would need escaping is the full client's to judge.
    for (char c : path)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) return nullptr;
    // A written-out port 80 is left off the Host header, while 8080 stays. The last colon is the
    // one cut at, since an IPv6 address has others.
    const std::string hostHeader = authority.substr(0, port.empty() || portNumber != 80 ? std::string::npos : authority.rfind(':'));
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + hostHeader +
                          "\r\nUser-Agent: Quenlit\r\nAccept: */*\r\nConnection: close\r\n\r\n";

    std::unique_ptr<PlainHttpGet> get(new PlainHttpGet(host, portNumber, std::move(request), timeoutMs));
    // Being non-blocking, connect normally stops at EINPROGRESS, and Advance finds out later how
    // it ended.
    get->mFd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (get->mFd < 0)
        get->mConnectError = errno;
    else if (::connect(get->mFd, reinterpret_cast<const sockaddr*>(&addr), len) == 0)
        get->mConnected = true;
    else if (errno != EINPROGRESS)
        get->mConnectError = errno;
    return get;
}

PlainHttpGet::PlainHttpGet(std::string host, int port, std::string request, int timeoutMs)
    : mHost(std::move(host)),
      mPort(port),
      mRequest(std::move(request)),
      mStart(std::chrono::steady_clock::now()),
      mDeadline(mStart + std::chrono::milliseconds(timeoutMs)) {}

PlainHttpGet::~PlainHttpGet() {
    if (mFd >= 0) ::close(mFd);
}

PlainHttpGet::Step PlainHttpGet::Fail(std::string why) {
    mError = std::move(why);
    mCode = 0;
    // With this cleared and the descriptor at -1, the object matches the finished test at the top
    // of Advance, so later calls return Done. The -1 also keeps the destructor from closing a
    // number the system may have reused.
    mConnectError = 0;
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    return Step::Done;
}

PlainHttpGet::Step PlainHttpGet::Advance() {
    // Finished means no socket and no connect error waiting; when socket() itself failed, the
    // stored error carries on to Fail below.
    if (mFd < 0 && mConnectError == 0) return mRedirect ? Step::Redirect : Step::Done;
    const auto now = std::chrono::steady_clock::now();
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - mStart).count();
    if (!mConnected && mConnectError == 0) {
        // A zero timeout makes poll a mere question. The socket turns writable when the attempt
        // ends, whether well or badly, and SO_ERROR tells which.
        pollfd p{mFd, POLLOUT, 0};
        socklen_t len = sizeof mConnectError;
        if (::poll(&p, 1, 0) == 1 && ::getsockopt(mFd, SOL_SOCKET, SO_ERROR, &mConnectError, &len) == 0)
            mConnected = mConnectError == 0;
    }
    if (mConnectError != 0)
        return Fail("Failed to connect to " + mHost + " port " + std::to_string(mPort) + " after " + std::to_string(ms) + " ms: " +
                    (mConnectError == ECONNREFUSED ? std::string("Couldn't connect to server") : std::strerror(mConnectError)));
    if (mConnected) {
        // mSent carries a partial send over to the next call. MSG_NOSIGNAL makes a broken
        // connection an error here instead of a SIGPIPE that could end the program.
        while (mSent < mRequest.size()) {
            const ssize_t n = ::send(mFd, mRequest.data() + mSent, mRequest.size() - mSent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                return Fail(std::string("Send failure: ") + std::strerror(errno));
            }
            mSent += static_cast<std::size_t>(n);
        }
        bool closed = false;
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(mFd, buffer, sizeof buffer, 0);
            if (n == 0) {
                closed = true;
                break;
            }
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                return Fail(std::string("Recv failure: ") + std::strerror(errno));
            }
            // Tested before the append, so the stored answer does not grow past the limit.
            if (mReceived.size() + static_cast<std::size_t>(n) > MAX_ANSWER) return Fail("Failure writing output to destination");
            mReceived.append(buffer, static_cast<std::size_t>(n));
        }
        std::string why;
        // Parse runs before the close is judged, because a body without a stated length is
        // complete exactly when the server closes.
        if (Parse(closed, why)) {
            ::close(mFd);
            mFd = -1;
            return mRedirect ? Step::Redirect : Step::Done;
        }
        if (!why.empty()) return Fail(why);
        if (closed) return Fail(mReceived.empty() ? "Empty reply from server" : "transfer closed with outstanding read data remaining");
    }
    // Checked last, so an answer completed by this very call still counts even if the deadline has
    // passed.
    if (now >= mDeadline)
        return Fail("Operation timed out after " + std::to_string(ms) + " milliseconds with " + std::to_string(mReceived.size()) +
                    " bytes received");
    return Step::Running;
}

// Has three outcomes: true when the answer is complete, false with `why` set when it is malformed
// or cut short, and false with `why` empty when more bytes may help.
bool PlainHttpGet::Parse(bool closed, std::string& why) {
    std::size_t at = 0, headEnd = 0;
    long code = 0;
    // Interim answers (1xx) come before the real one.
    for (;;) {
        headEnd = mReceived.find("\r\n\r\n", at);
        if (headEnd == std::string::npos) return false;
        // In "HTTP/1.1 200" the version fills eight characters, the space is at 8 and the code at
        // 9 to 11, hence at least 12.
        if (!StartsWithNoCase(mReceived, at, "http/1.") || mReceived.size() < at + 12 || mReceived[at + 8] != ' ' ||
            !(code = ParseInt<long>(std::string_view(mReceived).substr(at + 9, 3), 100L, 999L).value_or(0))) {
            why = "Unsupported HTTP version in response";
            return false;
        }
        if (code >= 200) break;
        at = headEnd + 4;
    }
    long long length = -1;
    bool chunked = false, location = false;
    // Starts after the status line. The bound is headEnd + 2 because the last header's line end is
    // also the start of the blank-line mark; with no headers the loop does not run.
    for (std::size_t line = mReceived.find("\r\n", at) + 2; line < headEnd + 2;) {
        const std::size_t eol = mReceived.find("\r\n", line);
        const std::string header = mReceived.substr(line, eol - line);
        std::string value;
        if (HeaderValue(header, "content-length", value)) {
            // -2 marks a value that is no number or out of range, keeping it apart from the -1 of
            // an absent header.
            length = ParseInt<long long>(value, 0LL, static_cast<long long>(MAX_ANSWER)).value_or(-2);
            if (length < 0) {
                why = "Invalid Content-Length: " + value;
                return false;
            }
        } else if (HeaderValue(header, "transfer-encoding", value)) {
            for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            chunked = value.find("chunked") != std::string::npos;
        } else if (HeaderValue(header, "location", value)) {
            location = !value.empty();
        }
        line = eol + 2;
    }
    mCode = code;
    // A redirect is complete without its body, and it is not followed here: Advance passes it to
    // the caller as Step::Redirect.
    if (code >= 300 && code < 400 && location) return mRedirect = true;
    const std::string data = mReceived.substr(headEnd + 4);
    // These two statuses carry no body in HTTP, so no length or close is waited for.
    if (code == 204 || code == 304) {
        mBody.clear();
        return true;
    }
    // Looked at before the length, so chunking wins when a server sends both headers, as HTTP/1.1
    // requires.
    if (chunked) {
        bool bad = false;
        if (Unchunk(data, mBody, bad)) return true;
        if (bad) why = "invalid chunk encoding";
        return false;
    }
    if (length >= 0) {
        if (data.size() < static_cast<std::size_t>(length)) {
            if (closed) why = "transfer closed with " + std::to_string(static_cast<std::size_t>(length) - data.size()) + " bytes remaining to read";
            return false;
        }
        // Bytes received beyond the stated length are dropped.
        mBody = data.substr(0, static_cast<std::size_t>(length));
        return true;
    }
    // With neither length nor chunking the body runs until the server closes, which the request's
    // "Connection: close" asks it to do.
    if (!closed) return false;
    mBody = data;
    return true;
}

}  // namespace engine
