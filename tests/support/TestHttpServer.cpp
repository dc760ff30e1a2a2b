/*
 * Answers HTTP requests on a loopback socket from one background thread. The constructor binds and
 * listens, then Run accepts clients one at a time and Serve reads a request, records it and
 * replies with the current status. The test's thread reads the records as copies, under the mutex
 * Serve takes to add one; the status and the stop flag are atomics. Waits for input are 20 ms
 * polls, so the destructor's stop flag is noticed soon and its join is short.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace quenlit::test {

namespace {

constexpr auto kLifetime = std::chrono::seconds(60);
// One thread serves all clients, so a client that stalls is dropped after this long to let the
// next one in.
constexpr auto kRequestTime = std::chrono::seconds(3);
// Checked before each read, so the data can pass it by up to 4095 bytes.
constexpr std::size_t kMaxRequest = 1 << 20;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes form encoding: "a%2Bb+c" gives "a+b c", as 2 * 16 + 11 is 43, the code of '+'. A '%'
// without two hex digits after it stays as it is.
std::string Decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits before decoding, so an encoded '&' or '=' inside a value does not cut it. "a=1&b" gives a
// with "1" and b with an empty value; a trailing '&' adds a field with an empty name.
std::vector<std::pair<std::string, std::string>> ParseForm(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> fields;
    if (body.empty()) return fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t amp = body.find('&', start);
        std::string pair = body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        std::size_t eq = pair.find('=');
        fields.emplace_back(Decode(pair.substr(0, eq)), eq == std::string::npos ? "" : Decode(pair.substr(eq + 1)));
        if (amp == std::string::npos) return fields;
        start = amp + 1;
    }
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Port 0 lets the system choose a free port, which getsockname then reads back. The caller owns
// the returned socket; on failure it is -1 and `port` is unchanged.
int BoundSocket(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

void SendAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // One send may take only part of the text, hence the loop. MSG_NOSIGNAL keeps a client
        // that has hung up from ending the test process with SIGPIPE.
        ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string TestHttpServer::Request::Field(const std::string& key) const {
    for (auto& [k, v] : fields)
        if (k == key) return v;
    // Text rather than an empty string, so a failed comparison names the key and a field sent
    // empty stays distinct.
    return "<missing " + key + ">";
}

TestHttpServer::TestHttpServer(int status) : mStatus(status) {
    mListen = BoundSocket(mPort);
    if (mListen >= 0 && ::listen(mListen, 16) != 0) {
        ::close(mListen);
        mListen = -1;
    }
    // Started last, once the socket listens. Without a socket there is no thread, and requests()
    // stays empty.
    if (mListen >= 0) mThread = std::thread([this] { Run(); });
}

TestHttpServer::~TestHttpServer() {
    mStop = true;
    // Joined before the close, because Run polls mListen until it ends.
    if (mThread.joinable()) mThread.join();
    if (mListen >= 0) ::close(mListen);
}

std::string TestHttpServer::url() const { return "http://127.0.0.1:" + std::to_string(mPort); }

std::vector<TestHttpServer::Request> TestHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

std::vector<TestHttpServer::Request> TestHttpServer::RequestsTo(const std::string& path) const {
    std::vector<Request> out;
    // requests() returns a copy, so moving out of it leaves the record intact.
    for (Request& r : requests())
        if (r.path == path) out.push_back(std::move(r));
    return out;
}

int TestHttpServer::ClosedPort() {
    int port = 0;
    int fd = BoundSocket(port);
    if (fd >= 0) ::close(fd);
    return port;
}

void TestHttpServer::Run() {
    auto end = std::chrono::steady_clock::now() + kLifetime;
    while (!mStop && std::chrono::steady_clock::now() < end) {
        pollfd p{mListen, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int client = ::accept(mListen, nullptr, nullptr);
        if (client < 0) continue;
        Serve(client);
        ::close(client);
    }
}

void TestHttpServer::Serve(int client) {
    auto end = std::chrono::steady_clock::now() + kRequestTime;
    std::string data;
    std::size_t headerEnd = std::string::npos, contentLength = 0;
    bool continued = false;
    while (!mStop && std::chrono::steady_clock::now() < end && data.size() < kMaxRequest) {
        // The 4 is the blank line's "\r\n\r\n": with headerEnd 100 and a length of 20, the request
        // is whole at 124 bytes. Without a Content-Length the body counts as empty.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) return;
        data.append(buf, static_cast<std::size_t>(n));
        // Searches all the data so far, since the blank line may be split between two reads.
        if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
            std::string head = Lower(data.substr(0, headerEnd));
            std::size_t at = head.find("\r\ncontent-length:");
            // 17 is the length of "\r\ncontent-length:"; strtoul skips the space after it.
            if (at != std::string::npos) contentLength = std::strtoul(head.c_str() + at + 17, nullptr, 10);
            // Such a client may hold its body back until it is told to go on.
            if (!continued && head.find("\r\nexpect: 100-continue") != std::string::npos) {
                SendAll(client, "HTTP/1.1 100 Continue\r\n\r\n");
                continued = true;
            }
        }
    }
    // The loop also ends on time, size or stop; a partial request is neither recorded nor
    // answered.
    if (headerEnd == std::string::npos || data.size() < headerEnd + 4 + contentLength) return;
    Request r;
    std::size_t sp1 = data.find(' '), sp2 = data.find(' ', sp1 + 1);
    r.method = data.substr(0, sp1);
    // For "POST /app/error HTTP/1.1" the spaces are at 4 and 15, giving 10 characters from 5. A
    // query string stays in the path.
    r.path = data.substr(sp1 + 1, sp2 - sp1 - 1);
    r.fields = ParseForm(data.substr(headerEnd + 4, contentLength));
    {
        // Recorded before the answer goes out, so a client that has its response can already find
        // the request in requests().
        std::lock_guard<std::mutex> lock(mMutex);
        mRequests.push_back(std::move(r));
    }
    // Read once, so the number and the word after it agree even if SetStatus runs meanwhile.
    int status = mStatus;
    SendAll(client, "HTTP/1.1 " + std::to_string(status) + (status < 400 ? " OK" : " Failed") +
                        "\r\nContent-Type: text/plain\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace quenlit::test
