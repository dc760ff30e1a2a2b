/*
 * Runs the game's connectivity check against the fixture's server and compares three accounts of
 * one result: the value raised to subscribers, the flag GameManager keeps, and the logged pair of
 * request events. The fixture subscribes as it is built, before a frame has run, so the check made
 * at start-up is recorded too. A case then points the configured address at a page and steps
 * frames until the request is logged as done.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/EventHandler.h"
#include "support/WebFixture.h"
#include "ui/GameManager.h"

namespace quenlit::test {
namespace {

class ConnectivityTest : public WebFixture {
protected:
    ConnectivityTest() {
        // Static, so the address handed over in the subscription stays valid after the constructor
        // returns.
        static const char key = 0;
        EventHandler::onInternetConnectionStatusChanged().Subscribe({this, &key, [this](bool ok) { raised.push_back(ok); }});
    }
    std::vector<bool> raised;
};

TEST_F(ConnectivityTest, TheStartUpTestReportsWhetherThePageCouldBeFetched) {
    struct Case {
        const char* name;
        int status;
        bool closed;
        bool reachable;
    };
    // The 503 case shows that an answer alone is not enough. The last case keeps status 200, so
    // nothing but the closed address can make it fail.
    for (Case c : {Case{"answered", 200, false, true}, Case{"error status", 503, false, false}, Case{"nobody listening", 200, true, false}}) {
        SCOPED_TRACE(c.name);
        server.SetStatus(c.status);
        std::string page = (c.closed ? ClosedAddress() : server.url()) + "/generate_204";
        Config::Set(Config::CONNECTIVITY_URL, page);
        raised.clear();
        // Counted before the check starts, so a request finished by an earlier case does not end
        // the wait.
        std::size_t before = Events("http-done").size();
        if (world.frameCount() > 0) GameManager::Instance()->TestInternetConnection();  // the first run is the start-up test
        ASSERT_TRUE(FramesUntil([&] { return Events("http-done").size() > before; }));
        // The whole list is compared: a result raised twice for one check fails as surely as a
        // wrong one.
        EXPECT_EQ(raised, std::vector<bool>{c.reachable});
        EXPECT_EQ(GameManager::Instance()->isInternetConnection(), c.reachable);

        const engine::LogEvent started = Events("http").back();
        EXPECT_EQ(std::get<std::string>(*started.Find("method")), "GET");
        EXPECT_EQ(std::get<std::string>(*started.Find("url")), page);
        const engine::LogEvent done = Events("http-done").back();
        EXPECT_EQ(std::get<std::string>(*done.Find("url")), page);
        EXPECT_EQ(std::get<bool>(*done.Find("ok")), c.reachable);
        EXPECT_EQ(std::get<std::string>(*done.Find("error")).empty(), c.reachable);
    }
}

TEST_F(ConnectivityTest, UntilTheFirstTestCompletesThereIsNoConnection) {
    Frames(1);
    ASSERT_EQ(Events("http").size(), 1u);  // started once, at start-up
    EXPECT_FALSE(GameManager::Instance()->isInternetConnection());
    StartUp();
    EXPECT_TRUE(GameManager::Instance()->isInternetConnection());
    // Still one request after StartUp, so finishing the start-up did not begin a second check.
    EXPECT_EQ(server.RequestsTo("/generate_204").size(), 1u);
}

}  // namespace
}  // namespace quenlit::test
