/*
 * Runs PlainHttpGet against real sockets on the loopback address: which addresses it takes, how it
 * finds the end of an answer, and how it fails. CannedServer plays the other side on its own
 * thread, recording a request and then sending fixed bytes. The tests call Advance through Finish
 * until the request ends, then read its code, body and error. The last test goes through
 * WebClient, which has to be polled in the same way.
 */
#include "engine/PlainHttpGet.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/WebRequest.h"
#include "support/TestHttpServer.h"

namespace {

using engine::PlainHttpGet;

// Answers the connections it accepts, in turn, with the bytes it is given, then closes
// them (or holds them open, to show the answer's own length ends it). Stops after its
// answers or in its destructor, whichever comes first.
class CannedServer {
public:
    // Listens before the constructor returns, so a client may connect at once, even before the
    // thread reaches accept.
    explicit CannedServer(std::vector<std::string> answers, bool holdOpen = false) : mAnswers(std::move(answers)), mHoldOpen(holdOpen) {
        mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        // The port is left at 0, so the system picks a free one; getsockname then reads it back
        // for url().
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(mListen, reinterpret_cast<sockaddr*>(&addr), len);
        ::listen(mListen, 4);
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&addr), &len);
        mPort = ntohs(addr.sin_port);
        // Started last, when the socket, the port and the members that Run uses are all ready.
        mThread = std::thread([this] { Run(); });
    }
    ~CannedServer() {
        // Set before the join; otherwise a connection held open would keep the thread, and so the
        // join, waiting forever.
        mStop = true;
        mThread.join();
        ::close(mListen);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    int port() const { return mPort; }
    std::vector<std::string> requests() const {
        // The server's thread may be adding a request meanwhile, so the list is copied out under
        // the lock.
        std::lock_guard lock(mMutex);
        return mRequests;
    }

private:
    // Waits up to 3 s in small steps, so the destructor is never held up long.
    bool Ready(int fd) const {
        // 300 polls of 10 ms make the 3 s, and the stop flag is looked at between them.
        for (int i = 0; i < 300 && !mStop; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) == 1) return true;
        }
        return false;
    }
    void Run() {
        for (const std::string& answer : mAnswers) {
            if (!Ready(mListen)) return;
            const int client = ::accept(mListen, nullptr, nullptr);
            std::string request;
            char buffer[4096];
            // Reads up to the blank line that ends the request head, which may arrive in several
            // pieces. A GET has no body to wait for.
            while (request.find("\r\n\r\n") == std::string::npos && Ready(client)) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                // A closed or failed connection ends the reading; what came so far is still
                // recorded and answered.
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            {
                // Recorded before the answer goes out, so a test that has seen the answer can
                // count on finding its request.
                std::lock_guard lock(mMutex);
                mRequests.push_back(request);
            }
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            // Stays with this client until the destructor runs, so a server that holds open does
            // not get to a second answer.
            if (mHoldOpen)
                while (!mStop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::close(client);
        }
    }

    std::vector<std::string> mAnswers;
    bool mHoldOpen;
    int mListen = -1, mPort = 0;
    // Written by the test's thread and read by the server's.
    std::atomic<bool> mStop{false};
    mutable std::mutex mMutex;
    std::vector<std::string> mRequests;
    std::thread mThread;
};

// Advances until it ends, for at most 5 s.
PlainHttpGet::Step Finish(PlainHttpGet& get) {
    // Keeps a stuck request from hanging the run: past the deadline Running is returned, which
    // fails the caller's comparison.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    PlainHttpGet::Step step = PlainHttpGet::Step::Running;
    while ((step = get.Advance()) == PlainHttpGet::Step::Running && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return step;
}

TEST(PlainHttpGet, TakesOnlyPlainAddressesOfNumericHostsWithNoProxySet) {
    struct Case {
        const char* url;
        bool taken;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/generate_204", true},
        {"HTTP://127.0.0.1", true},
        {"http://[::1]:8080/x?y=1", true},
        {"https://127.0.0.1/", false},           // TLS
        {"http://example.com/", false},          // a name to resolve
        {"http://user:pw@127.0.0.1/", false},    // credentials
        {"http://127.0.0.1:0/", false},          // no such port
        {"http://127.0.0.1:99999/", false},
        {"http://127.0.0.1:80x/", false},
        {"http://[::1/", false},
        {"http://127.0.0.1/a b", false},         // needs escaping
        {"ftp://127.0.0.1/", false},
    };
    // For gives null for an address it does not take, so the check needs no connection.
    for (const Case& c : cases) EXPECT_EQ(PlainHttpGet::For(c.url, 1000) != nullptr, c.taken) << c.url;

    ::setenv("http_proxy", "http://127.0.0.1:3128", 1);
    // The variable belongs to the whole process, so it is set for this one check and removed right
    // after, which happens even if the check fails.
    EXPECT_EQ(PlainHttpGet::For("http://127.0.0.1/", 1000), nullptr) << "a proxy is the full client's business";
    ::unsetenv("http_proxy");
}

TEST(PlainHttpGet, ReadsEachKindOfAnswerToItsEndAndRefusesBrokenOnes) {
    struct Case {
        const char* name;
        std::string answer;
        bool holdOpen;   // the answer's own framing must end it
        long code;
        std::string body;
        // A failed answer leaves an error text, code 0 and an empty body, even when part of it had
        // arrived: "cut short" got 3 of its 10 bytes.
        bool failed;
        PlainHttpGet::Step step;
    };
    using S = PlainHttpGet::Step;
    // The chunked answer holds 5 bytes, then 6, then a chunk of 0 that ends it, giving "hello
    // world". The interim 100 is skipped and the 404 after it counts.
    const Case cases[] = {
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", true, 204, "", false, S::Done},
        {"length", "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello", true, 200, "hello", false, S::Done},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", true, 200, "hello world", false, S::Done},
        {"until closed", "HTTP/1.0 200 OK\r\n\r\nall of it", false, 200, "all of it", false, S::Done},
        {"interim first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", true, 404, "", false, S::Done},
        {"redirect", "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n", true, 302, "", false, S::Redirect},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, 0, "", true, S::Done},
        {"empty reply", "", false, 0, "", true, S::Done},
        {"not http", "SSH-2.0-OpenSSH_9.2\r\n\r\n", true, 0, "", true, S::Done},
        {"bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", true, 0, "", true, S::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CannedServer server({c.answer}, c.holdOpen);
        // The query is sent but the fragment after # is not, as the expected request line below
        // shows.
        auto get = PlainHttpGet::For(server.url("/generate_204?a=1#part"), 3000);
        // An assertion, since the following lines go through the pointer.
        ASSERT_NE(get, nullptr);
        EXPECT_EQ(Finish(*get), c.step);
        EXPECT_EQ(get->code(), c.code);
        EXPECT_EQ(get->body(), c.body);
        EXPECT_EQ(!get->error().empty(), c.failed) << get->error();
        ASSERT_EQ(server.requests().size(), 1u);
        const std::string head = "GET /generate_204?a=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
        // rfind from position 0 matches at the very start or not at all, so this tests the
        // beginning and leaves further headers open.
        EXPECT_EQ(server.requests()[0].rfind(head, 0), 0u) << server.requests()[0];
    }
}

TEST(PlainHttpGet, ARefusedConnectionAndASilentServerFail) {
    auto refused = PlainHttpGet::For("http://127.0.0.1:" + std::to_string(quenlit::test::TestHttpServer::ClosedPort()) + "/", 3000);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(Finish(*refused), PlainHttpGet::Step::Done);
    // Compared up to the port number, which differs from run to run.
    EXPECT_EQ(refused->error().rfind("Failed to connect to 127.0.0.1 port ", 0), 0u) << refused->error();

    // Accepts, sends nothing and stays open, so neither data nor a close can end the request and
    // the time limit has to.
    CannedServer silent({""}, true);
    auto slow = PlainHttpGet::For(silent.url("/"), 100);
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(Finish(*slow), PlainHttpGet::Step::Done);
    EXPECT_NE(slow->error().find("timed out"), std::string::npos) << slow->error();
}

TEST(PlainHttpGet, AWebClientFollowsARedirectThroughTheFullClient) {
    // Has to exist before the redirect text is built, as its port goes into the Location.
    CannedServer target({"HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n"});
    // Asked twice: the full client starts the request over.
    const std::string redirect = "HTTP/1.1 302 Found\r\nLocation: " + target.url("/final") + "\r\nContent-Length: 0\r\n\r\n";
    CannedServer first({redirect, redirect});
    engine::WebClient web;
    auto request = web.Get(first.url("/start"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!request->isDone() && std::chrono::steady_clock::now() < end) {
        // The request moves forward when the client is polled, so waiting on isDone alone would
        // not do.
        web.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->responseCode(), 204);
    // The redirect is followed once, and the 204 above is the target's answer rather than the 302.
    EXPECT_EQ(target.requests().size(), 1u);
}

}  // namespace
