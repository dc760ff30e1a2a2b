// A windowed session driven by synthetic SDL events is journaled with --record; the
// journal, replayed headlessly, gives the same log line for line.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/Harness.h"
#include "app/HarnessInput.h"
#include "app/Journal.h"
#include "app/WindowRun.h"
#include "core/GameController.h"
#include "core/Side.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "scene/GameScene.h"
#include "util/Config.h"

namespace quenlit {
namespace {

namespace fs = std::filesystem;

// The first line where two logs part, for a readable failure.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
        std::string x = i < a.size() ? a[i] : "(end)", y = i < b.size() ? b[i] : "(end)";
        if (x != y) return "line " + std::to_string(i + 1) + ":\n  " + x + "\n  " + y;
    }
    return "none";
}

// The log as lines, but for the completions of web requests: those come in wall time
// (curl even says how many milliseconds it took), so no replay can promise them.
void Collect(engine::World& world, std::vector<std::string>& log) {
    world.log().AddSink([&log](const engine::LogEvent& e) {
        if (e.ev != "http-done") log.push_back(e.ToJson());
    });
}

class JournalTest : public ::testing::Test {
protected:
    JournalTest() : dir(fs::temp_directory_path() / ("quenlit-journal-" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Adverts that answer in wall time would part the two logs; off, none ever fills,
        // a frame after each request.
        Config::Set(Config::ADS, "off");
    }
    ~JournalTest() override {
        Config::ResetToDefaults();
        fs::remove_all(dir);
    }

    // SDL events to push before the frame of that number.
    using Plan = std::map<int, std::vector<SDL_Event>>;

    // Runs the windowed game over the plan; the plan may also be filled as it goes
    // (`during` runs before each frame, with the World current).
    std::vector<std::string> RunWindow(AppOptions o, Plan& plan, const std::function<void(int, Plan&)>& during = {}) {
        engine::World world("device");
        std::vector<std::string> log;
        Collect(world, log);
        o.record = (dir / "journal.txt").string();
        int code = WindowRun::Run(o, world, [&](int frame) {
            engine::World::Scope scope(world);
            if (during) during(frame, plan);
            for (SDL_Event& e : plan[frame]) EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        });
        EXPECT_EQ(code, 0);
        return log;
    }
    std::vector<std::string> Replay() {
        engine::World world("device");
        std::vector<std::string> log;
        Collect(world, log);
        Harness harness(world);
        BuildGameScene(world);
        std::ifstream in(dir / "journal.txt");
        EXPECT_EQ(harness.Run(in, "journal.txt"), Harness::EXIT_OK) << harness.lastError();
        return log;
    }
    std::string Journal() const {
        std::ifstream in(dir / "journal.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static engine::Vec2 CentreOf(const char* name) {
        engine::GameObject* go = engine::World::Current().root().FindDeep(name);
        return go ? engine::ScreenRectOf(*go).Center() : engine::Vec2{};
    }
    static SDL_Event Mouse(Uint32 type, engine::Vec2 at) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(at.x);
        e.button.y = static_cast<int>(at.y);
        return e;
    }
    static SDL_Event Finger(Uint32 type, engine::Vec2 at) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 3;
        e.tfinger.fingerId = 41;
        e.tfinger.x = at.x / static_cast<float>(engine::World::Current().screen().width);
        e.tfinger.y = at.y / static_cast<float>(engine::World::Current().screen().height);
        return e;
    }

    fs::path dir;
};

TEST_F(JournalTest, ClicksAndTouchesInTheWindowReplayHeadlesslyToTheSameLog) {
    AppOptions o;
    o.exitAfterFrames = 150;
    Plan plan;
    std::vector<std::string> windowed = RunWindow(o, plan, [](int frame, Plan& p) {
        // The menu's one-device button, then Play, by mouse; then two sides by touch,
        // a wheel turn and the back key (the quit dialog), each where it lands now.
        if (frame == 3) p[3] = {Mouse(SDL_MOUSEBUTTONDOWN, CentreOf("SingleplayerButton"))};
        if (frame == 4) p[4] = {Mouse(SDL_MOUSEBUTTONUP, CentreOf("SingleplayerButton"))};
        if (frame == 10) p[10] = {Mouse(SDL_MOUSEBUTTONDOWN, CentreOf("PlayButton"))};
        if (frame == 11) p[11] = {Mouse(SDL_MOUSEBUTTONUP, CentreOf("PlayButton"))};
        for (int id : {0, 7}) {
            int at = id == 0 ? 20 : 90;
            if (frame != at && frame != at + 1) continue;
            GameController* gc = GameController::Instance();
            if (!gc || !gc->side(id) || !engine::Camera::main()) continue;
            engine::Vec2 pos = engine::Camera::main()->WorldToScreenPoint(gc->side(id)->gameObject().WorldPosition());
            p[frame] = {Finger(frame == at ? SDL_FINGERDOWN : SDL_FINGERUP, pos)};
        }
        if (frame == 120) {
            SDL_Event wheel{};
            wheel.type = SDL_MOUSEWHEEL;
            wheel.wheel.preciseY = 1.5f;
            SDL_Event back{};
            back.type = SDL_KEYDOWN;
            back.key.keysym.sym = SDLK_ESCAPE;
            p[120] = {wheel, back};
        }
    });
    std::string journal = Journal();
    for (const char* line : {"screen ", "input mouse down 0", "input touch down 0 ", "input touch up 0 ", "input wheel 1.5", "input key back", "frames "})
        EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
    auto has = [&](const std::string& piece) {
        for (const std::string& l : windowed)
            if (l.find(piece) != std::string::npos) return true;
        return false;
    };
    // The session did what a person would see: a game, the two touched sides.
    ASSERT_TRUE(has("\"ev\":\"game\"")) << journal;
    EXPECT_TRUE(has("\"ev\":\"side\",\"id\":0,")) << journal;
    EXPECT_TRUE(has("\"ev\":\"side\",\"id\":7,")) << journal;
    std::vector<std::string> replayed = Replay();
    EXPECT_TRUE(replayed == windowed) << FirstDifference(replayed, windowed) << "\n" << journal;
}

TEST_F(JournalTest, AGameStartedFromTheCommandLineIsTheJournalsGameLine) {
    AppOptions o;
    o.exitAfterFrames = 40;
    o.quickGame = true;
    o.size = 3;
    o.ai = false;
    Plan plan;
    std::vector<std::string> windowed = RunWindow(o, plan, [](int frame, Plan& p) {
        if (frame != 1 && frame != 2) return;
        GameController* gc = GameController::Instance();
        engine::Vec2 pos = engine::Camera::main()->WorldToScreenPoint(gc->side(2)->gameObject().WorldPosition());
        p[frame] = {Finger(frame == 1 ? SDL_FINGERDOWN : SDL_FINGERUP, pos)};
    });
    std::string journal = Journal();
    // The first frame's touch goes in before the game line that steps that frame.
    std::size_t touch = journal.find("input touch down"), game = journal.find("game size=3 ai=off aistarts=off");
    ASSERT_NE(game, std::string::npos) << journal;
    EXPECT_LT(touch, game) << journal;
    std::vector<std::string> replayed = Replay();
    EXPECT_TRUE(replayed == windowed) << FirstDifference(replayed, windowed) << "\n" << journal;
}

TEST(JournalLines, InputLinesReadBackAsTheSameCalls) {
    using K = engine::Input::Event::Kind;
    engine::World world("journal");
    std::vector<engine::Input::Event> heard;
    world.input().SetListener([&](const engine::Input::Event& e) { heard.push_back(e); });
    std::vector<engine::Input::Event> said = {{K::TouchDown, 2, false, {270.123456f, 0.1f}, 0, {}},
                                              {K::MouseMove, 0, false, {-3.5f, 1e-7f}, 0, {}},
                                              {K::MouseButton, 1, true, {}, 0, {}},
                                              {K::MouseWheel, 0, false, {}, -0.3333333f, {}},
                                              {K::Key, static_cast<int>(engine::Input::Key::Backspace), false, {}, 0, {}},
                                              {K::Text, 0, false, {}, 0, "a b#c%d\xc3\xa9"},
                                              {K::Text, 0, false, {}, 0, ""}};
    for (const auto& e : said) {
        std::string line = Journal::Line(e);
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        ASSERT_EQ(HarnessInput::Apply(world, words), "") << line;
    }
    ASSERT_EQ(heard.size(), said.size());
    for (std::size_t i = 0; i < said.size(); ++i) {
        SCOPED_TRACE(Journal::Line(said[i]));
        EXPECT_EQ(heard[i].kind, said[i].kind);
        EXPECT_EQ(heard[i].id, said[i].id);
        EXPECT_EQ(heard[i].down, said[i].down);
        EXPECT_EQ(heard[i].pos.x, said[i].pos.x);
        EXPECT_EQ(heard[i].pos.y, said[i].pos.y);
        EXPECT_EQ(heard[i].amount, said[i].amount);
        EXPECT_EQ(heard[i].text, said[i].text);
    }
    for (const char* bad : {"input touch down 0 1", "input touch press 0 1 2", "input mouse down 3", "input wheel x", "input key space",
                            "input text a%2", "input text %zz", "screen 0 10 160", "input"}) {
        std::istringstream in(bad);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        EXPECT_NE(HarnessInput::Apply(world, words), "") << bad;
    }
}

}  // namespace
}  // namespace quenlit
