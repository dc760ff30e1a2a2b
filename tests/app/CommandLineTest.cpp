/*
 * Checks the game from outside, as a process: its exit codes, its event log on stdout and its
 * messages on stderr. The fixture gives each test a scratch directory, and RunGame writes the
 * script there, starts the binary through the shell and reads the captured streams back. One test
 * builds its own command line instead, because it needs the windowed game. The last test starts no
 * process and calls the option parser directly.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/AppOptions.h"

namespace quenlit {
namespace {

namespace fs = std::filesystem;

struct Result {
    // Exit code of the process, or -1 when the shell itself did not end normally; no test expects
    // -1, so that case fails.
    int code;
    std::string out, err;
};

// Runs the real binary headless with a script; stdout and stderr captured.
class CommandLineTest : public ::testing::Test {
protected:
    // Process id and test name together keep tests that run at the same time out of each other's
    // files.
    CommandLineTest() : dir(fs::temp_directory_path() / ("quenlit-cli-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::create_directories(dir);
    }
    ~CommandLineTest() override { fs::remove_all(dir); }

    // Runs a script to its end and blocks until then. The preferences path is the same at each
    // call within a test, so a second run sees what the first one left, and a test can put a file
    // there beforehand.
    Result RunGame(const std::string& script, const std::string& extra = "") {
        fs::path scriptFile = dir / "script.txt";
        // The unnamed stream closes at the end of this statement, so the script is fully on disk
        // before the game opens it.
        std::ofstream(scriptFile) << script;
        // The dummy audio driver makes the run independent of a sound card. The log goes to stdout
        // and error messages to stderr, which is why the two are captured apart.
        std::string cmd = std::string("SDL_AUDIODRIVER=dummy ") + QUENLIT_BINARY + " --headless --script " + scriptFile.string() + " --log - --prefs " +
                          (dir / "prefs.txt").string() + " " + extra + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
        int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "out"), Slurp(dir / "err")};
    }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

TEST_F(CommandLineTest, AScriptedGameLogsJsonLinesAndExitsZero) {
    // The until line holds the script back until the side has been logged, so the picture and the
    // quit come after the move.
    Result r = RunGame("game size=2 ai=off\nside 0\nuntil ev=side id=0\nshot " + (dir / "shot.png").string() + "\nquit\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("{\"t\":0.05,\"ev\":\"side\",\"id\":0,\"player\":0}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"t\":0.0,\"ev\":\"screen\",\"panel\":\"GameUI\"}"), std::string::npos) << r.out;
    // A missing file makes file_size throw and an almost empty one falls under the limit; both
    // fail the test.
    EXPECT_GT(fs::file_size(dir / "shot.png"), 1000u);
}

TEST_F(CommandLineTest, ScriptErrorsAndTimeoutsHaveTheirExitCodes) {
    // The unknown command stands on the second line on purpose: the message must carry that line
    // number.
    Result bad = RunGame("frames 1\nfly away\n");
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("script.txt:2: unknown command 'fly'"), std::string::npos) << bad.err;
    // With the computer off and no side drawn the game cannot finish, so the wait has to run out
    // after its one second.
    Result late = RunGame("game size=3 ai=off\nuntil ev=result timeout=1\n");
    EXPECT_EQ(late.code, 3);
    EXPECT_NE(late.err.find("not seen within 1.0 s"), std::string::npos) << late.err;
}

TEST_F(CommandLineTest, ADamagedPreferencesFileStartsFromDefaults) {
    // The same path RunGame passes with --prefs, so this is the file the game loads.
    std::ofstream(dir / "prefs.txt") << "\x01\x02 this is not a preferences file\n";
    Result r = RunGame("game size=2 ai=off\nquit\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
}

TEST_F(CommandLineTest, ABadSettingIsRefusedAtStartWithWhatIsAllowed) {
    Result set = RunGame("quit\n", "--set wifi-port=abc");
    EXPECT_EQ(set.code, 2);
    EXPECT_NE(set.err.find("quenlit: setting 'wifi-port' takes a port number from 1 to 65535, got 'abc'"), std::string::npos) << set.err;
    // Empty output shows that the refusal comes before the first event is logged.
    EXPECT_EQ(set.out, "");
    std::ofstream(dir / "settings.txt") << "bluetooth-adapter = of\n";
    Result file = RunGame("quit\n", "--config " + (dir / "settings.txt").string());
    EXPECT_EQ(file.code, 2);
    EXPECT_NE(file.err.find("settings.txt:1: setting 'bluetooth-adapter' takes on or off, got 'of'"), std::string::npos) << file.err;
    // The same two settings with allowed values must pass, so the refusals above are about the
    // values and not the names.
    EXPECT_EQ(RunGame("quit\n", "--set bluetooth-adapter=off --set wifi-port=40000").code, 0);
}

// The windowed game, started the way a person starts it: no display or no sound card
// is said in plain words, once.
TEST_F(CommandLineTest, NoDisplayOrNoSoundCardIsSaidPlainly) {
    // Unsets the display and driver variables, so the result does not depend on the shell running
    // the tests, and points the runtime directory at the scratch one, where no Wayland socket is
    // found. Assignments in env come after the -u options and therefore win, which lets a caller
    // choose a driver again.
    auto window = [&](const std::string& env) {
        std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER XDG_RUNTIME_DIR=" + dir.string() + " " + env + " " +
                          QUENLIT_BINARY + " --prefs " + (dir / "prefs.txt").string() + " --exit-after-frames 2 >/dev/null 2>" + (dir / "err").string();
        int status = std::system(cmd.c_str());
        return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", Slurp(dir / "err")};
    };
    Result headless = window("");
    // The skip leaves the test here, so the memory-window run below is not tried on such a machine
    // either.
    if (headless.code == 0) GTEST_SKIP() << "this machine gave a window without a display (a console driver)";
    EXPECT_EQ(headless.code, 1);
    EXPECT_NE(headless.err.find("no display found"), std::string::npos) << headless.err;
    EXPECT_NE(headless.err.find("xvfb-run -a bash scripts/run.sh"), std::string::npos) << headless.err;
    EXPECT_NE(headless.err.find("--headless"), std::string::npos) << headless.err;

    // Asked for the memory-only window on purpose, it runs; sound as the machine has it.
    Result memory = window("SDL_VIDEODRIVER=dummy");
    EXPECT_EQ(memory.code, 0) << memory.err;
    EXPECT_EQ(memory.err.find("ALSA lib"), std::string::npos) << memory.err;
    // Counts line ends: one line about sound is accepted, a repeated or many-line complaint is
    // not.
    EXPECT_LE(std::count(memory.err.begin(), memory.err.end(), '\n'), 1) << memory.err;
}

TEST_F(CommandLineTest, HelpListsEverySettingWithWhatItTakes) {
    Result r = RunGame("quit\n", "--help");
    EXPECT_EQ(r.code, 0);
    // The line end is part of each text, so nothing may follow the kind of value on that line.
    for (const char* line : {"  wifi-port PORT\n", "  bluetooth-adapter on|off\n", "  endpoint URL\n", "  bluetooth-rendezvous DIR\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_NE(r.out.find("a port number from 1 to 65535; default 28363"), std::string::npos) << r.out;
}

TEST(AppOptionsTest, OptionsAreCheckedAtTheEdge) {
    // An accepted case leaves `says` empty, since the error text is looked at only when parsing is
    // refused.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        const char* says;
    };
    // Among the refusals are a number with trailing text (7x), a well-formed but too small screen
    // (10x10), an option that needs another one (--headless without --script) and one with its
    // value left out (--log).
    for (const Case& c : {Case{{"--size", "15", "--ai", "off", "--ai-starts", "on"}, true, ""}, Case{{"--size", "16"}, false, "2 to 15"},
                          Case{{"--size", "7x"}, false, "2 to 15"}, Case{{"--ai", "yes"}, false, "on or off"},
                          Case{{"--screen", "480x800@240"}, true, ""}, Case{{"--screen", "480x"}, false, "WxH"},
                          Case{{"--screen", "10x10"}, false, "WxH"}, Case{{"--headless"}, false, "--script"},
                          Case{{"--bogus"}, false, "unknown option"}, Case{{"--log"}, false, "needs a value"}}) {
        std::string error;
        auto o = ParseAppOptions(c.args, error);
        EXPECT_EQ(o.has_value(), c.ok) << c.args[0];
        if (!c.ok) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
    std::string error;
    // The cases above check only acceptance; this one checks that width, height and dpi land in
    // the right fields.
    auto o = ParseAppOptions({"--screen", "1600x2560@320"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->screenWidth, 1600);
    EXPECT_EQ(o->screenHeight, 2560);
    EXPECT_EQ(o->screenDpi, 320.0f);
}

}  // namespace
}  // namespace quenlit
