#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/Harness.h"
#include "app/ScreenControls.h"
#include "core/CameraController.h"
#include "core/GameController.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "scene/GameScene.h"
#include "ui/GameManager.h"

namespace quenlit::test {
namespace {

// Pointer gestures through the harness, the way a finger or a mouse reaches the game.
class BoardPointerTest : public ::testing::Test {
protected:
    explicit BoardPointerTest(engine::Screen screen = {1080, 1920, 420, -2}) : harness(world) {
        world.screen() = screen;
        world.log().AddSink([this](const engine::LogEvent& e) { events.push_back(e); });
        BuildGameScene(world, SceneOptions{.sounds = false});
    }
    // One script line or several, split at line ends.
    void Run(const std::string& lines) {
        std::size_t from = 0;
        while (from <= lines.size()) {
            std::size_t end = std::min(lines.find('\n', from), lines.size());
            std::string line = lines.substr(from, end - from);
            bool done = false;
            ASSERT_EQ(harness.Execute(line, done), Harness::EXIT_OK) << line << ": " << harness.lastError();
            from = end + 1;
        }
    }
    int Drawn() const {
        int n = 0;
        for (auto& e : events) n += e.ev == "side";
        return n;
    }
    engine::Camera* cam() const { return engine::Camera::main(); }
    float size() const { return cam()->orthographicSize; }
    engine::Vec2 centre() const { return {cam()->gameObject().transform.localPosition->x, cam()->gameObject().transform.localPosition->y}; }
    float startSize() const { return GameManager::Instance()->cameraStartOrthographicSize; }
    // The centre of a side lying within the rect, so that a gesture there would find it;
    // on the open board (no rect) one that nothing covers.
    bool SideWithin(const engine::Rect* r, engine::Vec2& at) {
        for (const ScreenControl& c : ListScreenControls(world)) {
            engine::Vec2 m = c.rect.Center();
            bool inside = r ? r->Contains(m) && m.y > r->y + 4 && m.y < r->y + r->h - 4 : c.interactable;
            if (c.path.rfind("Side/", 0) == 0 && inside) {
                at = m;
                return true;
            }
        }
        return false;
    }

    // The middle of the open side nearest to a point (the board stays in view however
    // it is dragged, so the drag from there is kept short).
    engine::Vec2 NearestOpenSide(engine::Vec2 p) {
        engine::Vec2 best{-1e9f, -1e9f};
        for (const ScreenControl& c : ListScreenControls(world))
            if (c.path.rfind("Side/", 0) == 0 && c.interactable && (c.rect.Center() - p).Length() < (best - p).Length()) best = c.rect.Center();
        return best;
    }

    std::vector<engine::LogEvent> events;  // before the World: it logs while it winds down
    engine::World world{"pointer-device"};
    Harness harness;
};

std::string P(float v) { return std::to_string(static_cast<int>(std::lround(v))); }

// Each gesture on the board and on each panel that can lie over it. The board is zoomed
// in first, so that sides lie under every panel.
TEST_F(BoardPointerTest, EachGestureDoesWhatItMeansAndNothingReachesTheBoardThroughAPanel) {
    enum class G { Tap, WobblyTap, SlowPress, Drag, Pinch, Wheel };
    struct Case {
        const char* name;
        const char* over;  // "" for the board itself
        const char* setup;
        const char* undo;  // takes the panel away again
        G gesture;
        bool draws;
        bool moves;  // pans or zooms the view
    } cases[] = {
        {"a tap on a side", "", "", "", G::Tap, true, false},
        {"a tap that wobbles under the slop", "", "", "", G::WobblyTap, true, false},
        {"a press held too long", "", "", "", G::SlowPress, false, false},
        {"a drag starting on a side", "", "", "", G::Drag, false, true},
        {"a pinch starting on a side", "", "", "", G::Pinch, false, true},
        {"the wheel over the board", "", "", "", G::Wheel, false, true},
        {"a tap on the top bar", "GameUI/Panel/Score", "", "", G::Tap, false, false},
        {"a drag on the top bar", "GameUI/Panel/Score", "", "", G::Drag, false, false},
        {"a pinch on the top bar", "GameUI/Panel/Score", "", "", G::Pinch, false, false},
        {"the wheel over the top bar", "GameUI/Panel/Score", "", "", G::Wheel, false, false},
        {"a tap on a toast", "ToastPanel/Toast", "call Toast.Show 1 Request accepted", "wait 3", G::Tap, false, false},
        {"a drag on a toast", "ToastPanel/Toast", "call Toast.Show 1 Request accepted", "wait 3", G::Drag, false, false},
        {"a tap on the leave dialog", "QuitToMainMenuUI/Dialog/Message", "key back", "key back", G::Tap, false, false},
        {"a pinch on the leave dialog", "QuitToMainMenuUI/Dialog/Message", "key back", "key back", G::Pinch, false, false},
        {"a tap on the open chat", "Chat/Panel/ScrollView", "call Chat.SetPanelVisibility on\ncall Chat.SwitchVisibility", "call Chat.SwitchVisibility",
         G::Tap, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run("game size=9 ai=off");
        Run("wheel 540 1000 8");
        Run("wait 2");
        engine::World::Scope scope(world);
        engine::Rect area;
        if (*c.over) {
            // Where the panel shows, then the board dragged so that an open side lies
            // under its middle, and the panel shown again.
            if (*c.setup) Run(c.setup);
            std::string err;
            engine::GameObject* go = harness.Resolve(c.over, err);
            ASSERT_NE(go, nullptr) << err;
            area = engine::ScreenRectOf(*go);
            if (*c.setup) Run(c.undo);
            engine::Vec2 from = NearestOpenSide(area.Center());
            Run("drag " + P(from.x) + " " + P(from.y) + " " + P(area.Center().x) + " " + P(area.Center().y) + " 8");
            Run("wait 1");
        }
        if (*c.setup) Run(c.setup);
        engine::Vec2 at;
        ASSERT_TRUE(SideWithin(*c.over ? &area : nullptr, at)) << "no side under " << c.over;
        int drawn = Drawn();
        float s = size();
        engine::Vec2 view = centre();
        std::string x = P(at.x), y = P(at.y);
        switch (c.gesture) {
            case G::Tap: Run("drag " + x + " " + y + " " + x + " " + y + " 1"); break;
            case G::WobblyTap: Run("drag " + x + " " + y + " " + P(at.x + 20) + " " + P(at.y - 15) + " 3"); break;
            case G::SlowPress: Run("drag " + x + " " + y + " " + x + " " + y + " 40"); break;
            case G::Drag: Run("drag " + x + " " + y + " " + P(at.x - 60) + " " + P(at.y + 45) + " 6"); break;
            case G::Pinch: Run("pinch " + x + " " + y + " 0.75 6"); break;
            case G::Wheel: Run("wheel " + x + " " + y + " -1"); break;
        }
        Run("wait 1");
        EXPECT_EQ(Drawn() - drawn, c.draws ? 1 : 0);
        bool moved = std::fabs(size() - s) > 1e-3f || (centre() - view).Length() > 1e-3f;
        EXPECT_EQ(moved, c.moves);
        if (c.gesture == G::Drag && c.moves) {
            // The board stays under the finger: 60 px left and 45 px down, exactly.
            engine::Vec2 d = (centre() - view) * (1 / cam()->UnitsPerPixel());
            EXPECT_NEAR(d.x, 60, 0.5);
            EXPECT_NEAR(d.y, 45, 0.5);
        }
        if (c.gesture == G::Pinch && c.moves) {
            EXPECT_NEAR(s / size(), 0.75, 0.01);
        }
        if (c.gesture == G::Wheel && c.moves) {
            EXPECT_NEAR(size() / s, 1 / 0.85, 0.01);  // one notch, not the whole range
        }
        Run("call QuitToMainMenuUI.QuitToMainMenu");
    }
}

class ZoomLimitTest : public BoardPointerTest, public ::testing::WithParamInterface<std::tuple<int, int, int>> {
protected:
    ZoomLimitTest() : BoardPointerTest({std::get<0>(GetParam()), std::get<1>(GetParam()), 320, -2}) {}
};

// Big boards start wider than the zoom-out limit of their orientation; the start view
// stays reachable after a zoom, by the wheel, a double tap on no side, or the reset key.
TEST_P(ZoomLimitTest, TheStartViewIsAlwaysReachableAgain) {
    auto [w, h, n] = GetParam();
    Run("game size=" + std::to_string(n) + " ai=off");
    engine::World::Scope scope(world);
    const float s0 = startSize();
    std::string cx = std::to_string(w / 2), cy = std::to_string(h / 2);
    Run("wheel " + cx + " " + cy + " 3");
    Run("wait 1");
    ASSERT_LT(size(), s0 * 0.7f);
    Run("wheel " + cx + " " + cy + " -30");
    Run("wait 1");
    EXPECT_GE(size(), s0 - 1e-3);

    // Between the dots of the centre box there is no side: two taps there reset.
    engine::Vec2 box = cam()->WorldToScreenPoint({n % 2 ? 0.0f : 3.9375f, n % 2 ? 0.0f : 3.9375f, 0});
    std::string bx = P(box.x), by = P(box.y);
    Run("pinch " + cx + " " + cy + " 3 4");
    Run("drag " + bx + " " + by + " " + P(box.x + 100) + " " + by + " 4");
    ASSERT_LT(size(), s0 * 0.9f);
    box = cam()->WorldToScreenPoint({n % 2 ? 0.0f : 3.9375f, n % 2 ? 0.0f : 3.9375f, 0});
    bx = P(box.x), by = P(box.y);
    Run("drag " + bx + " " + by + " " + bx + " " + by + " 1");
    Run("drag " + bx + " " + by + " " + bx + " " + by + " 1");
    Run("wait 1");
    EXPECT_NEAR(size(), s0, 1e-3);
    EXPECT_NEAR(centre().x, GameManager::Instance()->cameraOffset.x, 1e-3);
    EXPECT_EQ(Drawn(), 0);

    Run("wheel " + cx + " " + cy + " 4");
    Run("key home");
    Run("wait 1");
    EXPECT_NEAR(size(), s0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(BigBoards, ZoomLimitTest,
                         ::testing::Values(std::tuple{1080, 1920, 15}, std::tuple{1080, 1920, 14}, std::tuple{1920, 1080, 9}, std::tuple{960, 540, 12}));

}  // namespace
}  // namespace quenlit::test
