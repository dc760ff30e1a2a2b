// A device whose maker's endpoint and connectivity page are a TestHttpServer on this
// machine, with helpers to step frames until web requests complete.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/GameFixture.h"
#include "support/TestHttpServer.h"
#include "util/Config.h"

namespace quenlit::test {

class WebFixture : public GameFixture {
protected:
    WebFixture() {
        // Set before the first frame: the manager's start-up test reads them then.
        Config::Set(Config::ENDPOINT, server.url());
        Config::Set(Config::CONNECTIVITY_URL, server.url() + "/generate_204");
        // These tests count the endpoint's requests; adverts would add theirs.
        Config::Set(Config::ADS, "off");
    }
    ~WebFixture() override { Config::ResetToDefaults(); }

    static std::string ClosedAddress() { return "http://127.0.0.1:" + std::to_string(TestHttpServer::ClosedPort()); }

    // Steps frames until `done` holds; false after 5 s of wall time. Requests complete
    // in wall time, so each frame leaves the server a moment.
    bool FramesUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Until `n` requests to the endpoint with this path ("/app/error") have completed.
    bool UntilDone(const std::string& path, std::size_t n = 1) {
        return FramesUntil([&] {
            std::size_t seen = 0;
            for (auto& e : Events("http-done")) {
                const std::string& url = std::get<std::string>(*e.Find("url"));
                if (url.size() >= path.size() && url.compare(url.size() - path.size(), path.size(), path) == 0) ++seen;
            }
            return seen >= n;
        });
    }
    // The first frame, and the start-up connectivity test run to its end.
    void StartUp() { ASSERT_TRUE(UntilDone("/generate_204")); }

    std::vector<std::string> Toasts() const {
        std::vector<std::string> out;
        for (auto& e : Events("toast")) out.push_back(std::get<std::string>(*e.Find("text")));
        return out;
    }

    TestHttpServer server;
};

}  // namespace quenlit::test
