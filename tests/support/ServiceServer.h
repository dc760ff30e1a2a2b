// A real quenlit-server for a test: started on a free port of 127.0.0.1 with a data folder
// of its own (the cheapest password hashing, which only tests may use), stopped with
// SIGTERM (then SIGKILL) when the test ends. Available() is false when this build has no
// server binary.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"

namespace quenlit::test {

class ServiceServer {
public:
    static bool Available() {
#ifdef QUENLIT_SERVER_BINARY
        return std::filesystem::exists(QUENLIT_SERVER_BINARY);
#else
        return false;
#endif
    }

    // `settings` are more NAME=VALUE settings for it.
    explicit ServiceServer(const std::filesystem::path& dataDir, std::vector<std::string> settings = {})
        : mData(dataDir), mSettings(std::move(settings)) {}
    ~ServiceServer() { Stop(); }
    ServiceServer(const ServiceServer&) = delete;
    ServiceServer& operator=(const ServiceServer&) = delete;

    // Starts it and waits (at most 30 s: test runs load the machine) until it takes
    // connections. A port it chose itself may be taken by another test between the choice
    // and the server's bind; then it tries again on another.
    bool Start() {
#ifdef QUENLIT_SERVER_BINARY
        const bool ownPort = mPort == 0;
        std::filesystem::create_directories(mData);
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (ownPort) mPort = FreePort();
            const std::string listen = "127.0.0.1:" + std::to_string(mPort);
            std::vector<std::string> args{QUENLIT_SERVER_BINARY, "--listen", listen, "--data", mData.string(), "--set", "pwhash=min"};
            for (const std::string& s : mSettings) args.insert(args.end(), {"--set", s});
            // Its log is the test's to read, not the test run's output.
            mProcess = std::make_unique<ChildProcess>(args, ChildProcess::Options{(mData / "server.log").string(), false, "", SIGTERM});
            for (int i = 0; i < 1500; ++i) {
                if (Accepts()) return true;
                if (!mProcess->Running()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const bool exited = !mProcess->Running();
            mProcess.reset();
            if (!exited || !ownPort) break;
        }
#endif
        return false;
    }

    // As the machine's owner would stop it; the same port and data serve a restart.
    void Stop() { mProcess.reset(); }

    // As a crash or a pulled plug would end it: no goodbye to anyone.
    void Kill() {
        if (mProcess) mProcess->Kill();
        mProcess.reset();
    }

    std::string url() const { return "ws://127.0.0.1:" + std::to_string(mPort) + "/service"; }
    // The web endpoint's base address (the game's `endpoint` setting).
    std::string httpUrl() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    // What `quenlit-server report KIND` prints for this server's data.
    std::string Report(const std::string& kind) const {
        std::string out;
#ifdef QUENLIT_SERVER_BINARY
        std::string command = std::string(QUENLIT_SERVER_BINARY) + " report " + kind + " --data '" + mData.string() + "'";
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buf[4096];
            while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
            ::pclose(p);
        }
#endif
        return out;
    }
    // A free port nothing listens on (a server that is not there).
    static int UnusedPort() { return FreePort(); }

private:
    static int FreePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(fd);
        return port;
    }

    bool Accepts() const {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(mPort));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }

    std::filesystem::path mData;
    std::vector<std::string> mSettings;
    int mPort = 0;
    std::unique_ptr<ChildProcess> mProcess;
};

}  // namespace quenlit::test
