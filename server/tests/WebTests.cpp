// The web endpoint: the game's forms stored exactly as sent and refused when broken, the
// small pages, and the program itself started, stopped with SIGTERM and asked for reports.
#include "ServerFixture.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "SqliteStore.h"
#include "support/ChildProcess.h"

namespace quenlit::server::test {
namespace {

using quenlit::test::ChildProcess;

class Web : public ServerTest {};

// Eleven fields in the order the form is sent, so the indexes tested below count from a=0 to
// os=10. gv and p are empty, and ms holds an escaped space, & and =, which breaks if the body is
// unescaped before it is split.
const std::string kError = "a=Quenlit&av=0.1.0&s=GameController&m=ExecAI&gt=Multiplayer-Online&gv=&p=&ms=side%20second%26try%3Dnull&dm=PC&dt=Desktop&os=Linux";
// The message mixes both ways to write a space-safe form: + for a space and %XX for bytes, with
// %C3%A9 being one character of two UTF-8 bytes.
const std::string kFeedback = "a=Quenlit&av=0.1.0&e=ann%40example.com&m=Nice+game%21+%C3%A9&dm=PC&dt=Desktop&os=Linux";

TEST_F(Web, ReportsAndFeedbackAreStoredFieldByFieldAndSurviveARestart) {
    EXPECT_EQ(Http(port(), "POST", "/app/error", kError).status, 200);
    EXPECT_EQ(Http(port(), "POST", "/app/feedback", kFeedback).status, 200);
    RestartServer();
    // The server is gone before the test opens its data folder, so what follows comes from disk
    // and not from a running server's memory.
    mServer.reset();
    SqliteStore store(mData.path());
    auto errors = store.Reports("error");
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_EQ(errors[0].fields.size(), 11u);
    EXPECT_EQ(errors[0].fields[3], (std::pair<std::string, std::string>{"m", "ExecAI"}));
    EXPECT_EQ(errors[0].fields[7], (std::pair<std::string, std::string>{"ms", "side second&try=null"}));
    // gv was sent empty. It must keep its place in the list, or the later indexes, such as 7 for
    // ms, would shift.
    EXPECT_EQ(errors[0].fields[5].second, "");
    auto feedback = store.Reports("feedback");
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(feedback[0].fields[2].second, "ann@example.com");
    EXPECT_EQ(feedback[0].fields[3].second, "Nice game! \xC3\xA9");
}

TEST_F(Web, BrokenFormsAreRefusedWithAReasonAndNotStored) {
    const std::string cases[] = {
        "a=Quenlit",                                 // fields missing
        kFeedback + "&x=1",                          // unknown field
        kFeedback + "&m=again",                      // repeated
        "a=Q%2&av=1&e=&m=&dm=&dt=&os=",              // broken escape
        "a=Q%FF&av=1&e=&m=&dm=&dt=&os=",             // not UTF-8
        "a=Q&av=1&e=&m=" + std::string(9000, 'x') + "&dm=&dt=&os=",   // field too long
        "a=Q&av=1&e=&m=&dm=&dt=&os=" + std::string(70000, 'x'),        // form too long
        "a=Q&av=1&e=&m=&dm=&dt=&os=&" + std::string(200000, 'x'),      // far too long
    };
    for (const std::string& body : cases) {
        HttpAnswer a = Http(port(), "POST", "/app/feedback", body);
        // Just the first 60 characters of the body go into a failure message, as the longest case
        // is over 200000 bytes.
        EXPECT_EQ(a.status, 400) << body.substr(0, 60);
        EXPECT_FALSE(a.body.empty());
    }
    mServer.reset();
    // Checked once after all the cases: one stored form from any of them fails the test.
    EXPECT_TRUE(SqliteStore(mData.path()).Reports("feedback").empty());
}

TEST_F(Web, PagesAnswerWithTheirStatus) {
    struct Case {
        std::string method, target;
        int status;
    };
    const Case cases[] = {
        {"GET", "/generate_204", 204}, {"GET", "/store/maker", 200}, {"GET", "/store/quenlit", 200},
        {"GET", "/healthz", 200},      {"GET", "/nothing", 404},     {"GET", "/app/error", 405},
    };
    // The last case asks with GET for a path that the first test posts to, so the answer must be
    // 405 and not 404.
    for (const Case& k : cases) EXPECT_EQ(Http(port(), k.method, k.target).status, k.status) << k.target;
    EXPECT_EQ(json::parse(Http(port(), "GET", "/healthz").body)["ok"], true);
}

// The real program: it prints where it listens, stops cleanly on SIGTERM, and reports.
TEST(ServerProgram, StopsOnSigtermAndReportsWhatItStored) {
    TempDir data;
    const std::string logFile = data.path() + "/server.log";
    // Port 0 lets the system pick a free port, so the test has to read the real one from the log.
    ChildProcess server({QUENLIT_SERVER_BINARY, "--listen", "127.0.0.1:0", "--data", data.path(), "--set", "threads=1"},
                        {logFile, false, "", SIGTERM});
    unsigned short port = 0;
    // Waits up to 250 times 20 ms, about five seconds, and gives up at once if the program has
    // ended.
    for (int i = 0; i < 250 && !port && server.Running(); ++i) {
        std::ifstream log(logFile);
        for (std::string line; !port && std::getline(log, line);) {
            // The log may be read while a line is half written. Parsing without exceptions turns
            // such a line into a non-object, and the next round reads the file again from its
            // start.
            json ev = json::parse(line, nullptr, false);
            if (ev.is_object() && ev.value("ev", "") == "start")
                port = static_cast<unsigned short>(std::stoi(ev["listen"].get<std::string>().substr(10)));
        }
        if (!port) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(port, 0);
    EXPECT_EQ(Http(port, "POST", "/app/error", kError).status, 200);
    ::kill(server.pid(), SIGTERM);
    EXPECT_EQ(server.Wait(), 0);

    // A second run of the program reads the same folder after the first has exited, so it can
    // print nothing but what was saved.
    std::string command = std::string(QUENLIT_SERVER_BINARY) + " report errors --data " + data.path();
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string printed;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) printed += line;
    EXPECT_EQ(pclose(out), 0);
    // Parsing throws on text after the first JSON value, so this also requires that the single
    // posted report is all that was printed.
    json report = json::parse(printed);
    EXPECT_EQ(report["s"], "GameController");
    EXPECT_EQ(report["ms"], "side second&try=null");
    EXPECT_EQ(report["id"], 1);
}

}  // namespace
}  // namespace quenlit::server::test
