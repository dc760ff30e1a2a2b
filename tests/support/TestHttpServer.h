// A tiny HTTP/1.1 server for tests: listens on 127.0.0.1 on a free port, records each
// request's method, path and decoded form fields in order, and answers every request
// with the status it is told (200 unless set). One request per connection. It stops in
// its destructor, and by itself after a minute at the latest.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quenlit::test {

class TestHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> fields;  // the form body, decoded
        std::string Field(const std::string& key) const;
    };

    explicit TestHttpServer(int status = 200);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return mPort; }
    // "http://127.0.0.1:<port>"
    std::string url() const;
    void SetStatus(int status) { mStatus = status; }
    std::vector<Request> requests() const;
    std::vector<Request> RequestsTo(const std::string& path) const;

    // A port on 127.0.0.1 with nothing listening on it (bound, then closed again).
    static int ClosedPort();

private:
    void Run();
    void Serve(int client);

    int mListen = -1;
    int mPort = 0;
    std::atomic<int> mStatus;
    std::atomic<bool> mStop{false};
    mutable std::mutex mMutex;
    std::vector<Request> mRequests;
    std::thread mThread;
};

}  // namespace quenlit::test
