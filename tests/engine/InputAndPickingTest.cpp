/*
 * Checks the path from raw input to what it lands on: events go into an Input, a frame reads them,
 * and NewFrame ages them. The Input tests play that cycle by hand on a bare Input, while the
 * button tests send events through a World, where Step must run before NewFrame or a press would
 * be gone before the button saw it. Picking tests turn a board point into a pixel and back into a
 * ray, then see which colliders it meets. Canvas tests change the World's screen size and compare
 * the resolved rectangles, in pixels, with sums worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "support/CaseName.h"

namespace engine {
namespace {

using quenlit::test::CaseName;

using Phase = Touch::Phase;

TEST(Input, NewFrameAgesTouchesAndDropsEndedOnes) {
    Input in;
    in.TouchDown(7, {10, 20});
    in.TouchMove(7, {12, 20});
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, Phase::Began) << "moving in the frame it began is still a beginning";

    // Began lasts a single frame. The finger reads Stationary now although it moved last frame,
    // because the phase tells only of movement since the latest NewFrame.
    in.NewFrame();
    EXPECT_EQ(in.GetTouch(0).phase, Phase::Stationary);
    in.TouchDown(8, {50, 60});
    in.TouchMove(7, {15, 24});
    EXPECT_EQ(in.GetTouch(0).phase, Phase::Moved);
    // The delta is (15 - 12, 24 - 20), counted from where the finger was left last frame and not
    // from its first point (10, 20). Touch y keeps its screen direction here, unlike mouseDelta,
    // which turns y over.
    EXPECT_EQ(in.GetTouch(0).deltaPosition, (Vec2{3, 4}));
    EXPECT_EQ(in.GetTouch(1).phase, Phase::Began);

    in.NewFrame();
    EXPECT_EQ(in.GetTouch(0).phase, Phase::Stationary);
    EXPECT_EQ(in.GetTouch(0).deltaPosition, (Vec2{0, 0}));
    in.TouchUp(7, {16, 25});
    ASSERT_EQ(in.touchCount(), 2) << "an ended touch is seen in its last frame";
    EXPECT_EQ(in.GetTouch(0).phase, Phase::Ended);
    EXPECT_EQ(in.GetTouch(0).position, (Vec2{16, 25}));

    // Finger 7 is dropped now, one frame after it ended, so finger 8 slides from index 1 to index
    // 0. An index therefore does not name a finger across frames; fingerId does.
    in.NewFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).fingerId, 8);
    EXPECT_EQ(in.GetTouch(0).phase, Phase::Stationary);

    // Both calls must be ignored: a move must not start a touch, and an up must not add an Ended
    // one, so the count stays at finger 8 alone.
    in.TouchMove(3, {1, 1});  // a finger we never saw go down
    in.TouchUp(3, {1, 1});
    EXPECT_EQ(in.touchCount(), 1);
}

TEST(Input, MouseButtonEdgesLastOneFrameAndHoldLastsUntilRelease) {
    Input in;
    in.MouseMove({100, 200});
    in.MouseButton(0, true);
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButton(0));
    EXPECT_FALSE(in.GetMouseButtonDown(1));

    in.NewFrame();
    in.MouseButton(0, true);  // a repeated report while held is not a new press
    EXPECT_FALSE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButton(0));
    // Screen y runs down, so going from 200 up to 196 reads as +4, while x from 100 to 103 reads
    // as +3.
    in.MouseMove({103, 196});
    EXPECT_EQ(in.mouseDelta(), (Vec2{3, 4})) << "y up, as an axis reads";

    in.NewFrame();
    EXPECT_EQ(in.mouseDelta(), (Vec2{0, 0}));
    in.MouseButton(0, false);
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));
    in.NewFrame();
    EXPECT_FALSE(in.GetMouseButtonUp(0));

    // Both edges must survive when the button is already up again by the time the frame is read.
    // Code that looked only at the held state would miss this quick click.
    in.MouseButton(2, true);  // pressed and released between two frames
    in.MouseButton(2, false);
    EXPECT_TRUE(in.GetMouseButtonDown(2));
    EXPECT_TRUE(in.GetMouseButtonUp(2));
    EXPECT_FALSE(in.GetMouseButton(2));

    // Buttons 0 to 2 are used above; -1 and 3 sit just outside that range. A report for such a
    // number must change nothing, and asking about it must answer false.
    for (int bad : {-1, 3, 100}) {
        in.MouseButton(bad, true);
        EXPECT_FALSE(in.GetMouseButton(bad) || in.GetMouseButtonDown(bad) || in.GetMouseButtonUp(bad)) << bad;
    }
}

TEST(Input, WheelAndBackKeyLastOneFrame) {
    Input in;
    // Wheel reports within one frame add up, 1 + 2 = 3, so the second does not replace the first.
    in.MouseWheel(1);
    in.MouseWheel(2);
    in.KeyDown(Input::Key::Back);
    EXPECT_EQ(in.mouseScrollDelta(), 3);
    EXPECT_TRUE(in.GetKeyDown(Input::Key::Back));
    in.NewFrame();
    EXPECT_EQ(in.mouseScrollDelta(), 0);
    EXPECT_FALSE(in.GetKeyDown(Input::Key::Back));
}

// Board picking through the main camera.
class Picking : public ::testing::Test {
protected:
    // The camera stands at z = -10 facing the board at z = 0, which is why a hit on the board is
    // expected at distance 10. The tag matches the one Camera::main is looked up by in the
    // engine's scenes.
    Picking() : scope(world) {
        GameObject* cam = world.root().AddChild("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform.localPosition = {0, 0, -10};
        camera = cam->AddComponent<Camera>();
    }
    // The collider gets a child object of its own, left at the parent's origin, so moving or
    // turning the parent places it. The name matters, as HitNames reports hits by it.
    Collider* AddCollider(GameObject& parent, const std::string& name, Vec2 size) {
        Collider* c = parent.AddChild(name)->AddComponent<Collider>();
        c->size = size;
        return c;
    }
    // Goes from board point to pixel to ray, so it leans on the two camera conversions being
    // inverses, which has its own test below. Names are sorted because the order of hits is not
    // what is being checked; expected lists must therefore be in alphabetical order.
    std::vector<std::string> HitNames(Vec2 board) {
        std::vector<std::string> names;
        for (const RaycastHit& h : RaycastAll(camera->ScreenPointToRay(camera->WorldToScreenPoint({board.x, board.y, 0}))))
            names.push_back(h.collider->gameObject().name());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay declared before scope: members are built in this order and destroyed in reverse,
    // so the World exists for as long as the scope refers to it.
    World world;
    World::Scope scope;  // RaycastAll and Camera::main read the current World
    Camera* camera = nullptr;
};

TEST_F(Picking, ScreenPointToRayAndWorldToScreenPointAreInverses) {
    struct Case {
        int width, height;
        Vec3 parentAt, cameraAt;
        float size;
    };
    const std::vector<Case> cases = {
        {1080, 1920, {0, 0, 0}, {0, 0, -10}, 5},
        {1920, 1080, {0, 0, 0}, {0, 0, -10}, 5},
        {720, 1280, {0, 0, 0}, {3.5f, -2, -10}, 7.5f},
        {2048, 1536, {10, 20, 0}, {-4, 1.25f, -10}, 3},  // camera under a moved parent
    };
    for (const Case& c : cases) {
        world.screen().width = c.width;
        world.screen().height = c.height;
        GameObject* rig = world.root().AddChild("rig");
        rig->transform.localPosition = c.parentAt;
        GameObject& cam = camera->gameObject();
        cam.SetParent(rig);
        // Set after SetParent, so the position is relative to the rig. In the last case the camera
        // ends up at (10 - 4, 20 + 1.25) = (6, 21.25), which catches code that reads the local
        // position as the world one.
        cam.transform.localPosition = c.cameraAt;
        camera->orthographicSize = c.size;
        const Vec3 centre = cam.WorldPosition();
        // orthographicSize is half the view's height in board units, and the width follows from
        // the screen's shape: size 5 on 1080x1920 gives 5 * 1080 / 1920 = 2.8125.
        const float halfWidth = c.size * static_cast<float>(c.width) / static_cast<float>(c.height);
        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height);

        // Corners and centre land where an orthographic view puts them (screen y down).
        struct Anchor {
            Vec2 pixel;
            Vec2 board;
        };
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        for (const Anchor& a : {Anchor{{w / 2, h / 2}, {centre.x, centre.y}}, Anchor{{0, 0}, {centre.x - halfWidth, centre.y + c.size}},
                                Anchor{{w, h}, {centre.x + halfWidth, centre.y - c.size}}}) {
            Ray r = camera->ScreenPointToRay(a.pixel);
            EXPECT_NEAR(r.origin.x, a.board.x, 1e-3) << where;
            EXPECT_NEAR(r.origin.y, a.board.y, 1e-3) << where;
            EXPECT_GT(r.direction.z, 0) << where;
        }
        for (Vec2 px : {Vec2{0, 0}, Vec2{13, 900}, Vec2{w - 1, 1}, Vec2{w * 0.3f, h * 0.85f}}) {
            Ray r = camera->ScreenPointToRay(px);
            // The ray's origin can stand in for the board point because an orthographic ray runs
            // straight along z, leaving x and y unchanged on the way to z = 0.
            Vec2 back = camera->WorldToScreenPoint({r.origin.x, r.origin.y, 0});
            EXPECT_NEAR(back.x, px.x, 1e-2) << where;
            EXPECT_NEAR(back.y, px.y, 1e-2) << where;
        }
        // The camera has to leave the rig before the rig is destroyed, or it would go with it and
        // the next case would use a dead pointer.
        cam.SetParent(&world.root());
        Destroy(rig);
    }
}

TEST_F(Picking, QuarterTurnedColliderIsHitWithinItsTurnedExtentOnly) {
    // A side 3 long and 0.4 thick, turned upright about (2, 1): it covers x 1.8..2.2, y -0.5..2.5.
    struct Turn {
        const char* what;
        float parentDegrees, ownDegrees;
    };
    struct Probe {
        Vec2 at;
        bool hit;
    };
    // Points lie just inside and just outside each edge. Unturned, the side would cover x 0.5..3.5
    // and y 0.8..1.2, so (3.4, 1) and (0.6, 1) catch a test that ignores rotation.
    const std::vector<Probe> probes = {
        {{2, 1}, true},      {{2.15f, 2.4f}, true}, {{1.85f, -0.4f}, true}, {{2.3f, 1}, false},
        {{3.4f, 1}, false},  // inside the side as it lies unturned
        {{2, 2.6f}, false},  {{2, -0.6f}, false},   {{0.6f, 1}, false},
    };
    // Each row adds up to a quarter turn one way or the other, and the rectangle covers the same
    // area both ways, so the same probes serve for all. The 45 + 45 row fails if only one of the
    // two rotations is counted.
    for (const Turn& t : {Turn{"turned itself", 0, 90}, Turn{"turned by its parent", 90, 0}, Turn{"turned the other way", 0, -90},
                          Turn{"two eighth turns", 45, 45}}) {
        GameObject* sides = world.root().AddChild("sides");
        sides->transform.localPosition = {2, 1, 0};
        sides->transform.localRotationZ = t.parentDegrees;
        Collider* side = AddCollider(*sides, "side", {3, 0.4f});
        side->gameObject().transform.localRotationZ = t.ownDegrees;
        for (const Probe& p : probes) {
            EXPECT_EQ(HitNames(p.at), p.hit ? std::vector<std::string>{"side"} : std::vector<std::string>{})
                << t.what << " at (" << p.at.x << ", " << p.at.y << ")";
        }
        auto hits = RaycastAll(camera->ScreenPointToRay(camera->WorldToScreenPoint({2.1f, 2, 0})));
        ASSERT_EQ(hits.size(), 1u) << t.what;
        EXPECT_NEAR(hits[0].point.x, 2.1f, 1e-3) << t.what;
        EXPECT_NEAR(hits[0].point.y, 2, 1e-3) << t.what;
        EXPECT_NEAR(hits[0].distance, 10, 1e-3) << t.what;
        Destroy(sides);
        // Lets the frame end, so the destroyed sides are cleared away before the next turn puts
        // new ones in the same place.
        world.Step(0);
    }
}

// All the colliders share the board's origin and cover -0.5..0.5, so the one probe at (0.2, -0.3)
// lies within each, and only their state decides which are reported.
TEST_F(Picking, RaycastAllSkipsCollidersThatAreNotLive) {
    GameObject* board = world.root().AddChild("board");
    AddCollider(*board, "live", {1, 1});
    AddCollider(*board, "off", {1, 1})->gameObject().SetActive(false);
    AddCollider(*board, "disabled", {1, 1})->SetEnabled(false);
    GameObject* hiddenPanel = board->AddChild("hiddenPanel");
    hiddenPanel->SetActive(false);
    AddCollider(*hiddenPanel, "underHidden", {1, 1});
    Destroy(&AddCollider(*board, "destroyed", {1, 1})->gameObject());  // still allocated until the frame ends

    EXPECT_EQ(HitNames({0.2f, -0.3f}), std::vector<std::string>{"live"});

    // Find has to return children that are switched off, since its result is used directly. Once
    // all are back on, "destroyed" must still be absent.
    board->Find("off")->SetActive(true);
    board->Find("disabled")->GetComponent<Collider>()->SetEnabled(true);
    hiddenPanel->SetActive(true);
    EXPECT_EQ(HitNames({0.2f, -0.3f}), (std::vector<std::string>{"disabled", "live", "off", "underHidden"}));

    board->SetActive(false);
    EXPECT_EQ(HitNames({0.2f, -0.3f}), std::vector<std::string>{});
}

// Canvas scaling and layout.
class CanvasScreen : public ::testing::Test {
protected:
    Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
        Canvas* c = world.root().AddChild(name)->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }
    // GoogleTest builds a new fixture for each test, so canvases and screen sizes do not carry
    // over from one to the next.
    World world;
};

struct ScaleCase {
    int width, height;
    float factor;
};

TEST_F(CanvasScreen, ScaleFactorComparesLikeSidesInEitherOrientation) {
    // Reference 1080x1920: portrait (W/1080 + H/1920)/2, landscape (W/1920 + H/1080)/2.
    const std::vector<ScaleCase> cases = {
        {1080, 1920, 1},       {1920, 1080, 1},        {720, 1280, 0.666667f}, {1280, 720, 0.666667f}, {1440, 3200, 1.5f},
        {3200, 1440, 1.5f},    {1080, 2400, 1.125f},   {2400, 1080, 1.125f},   {1536, 2048, 1.244444f}, {2048, 1536, 1.244444f},
        {1000, 1000, 0.723380f}, {540, 1920, 0.75f},   {1920, 540, 0.75f},
    };
    // One canvas serves all the sizes, so the factor has to follow the current screen rather than
    // the one it was made on. Worked example: 540x1920 gives (540/1080 + 1920/1920)/2 = 0.75.
    Canvas* canvas = MakeCanvas("Canvas");
    for (const ScaleCase& c : cases) {
        world.screen().width = c.width;
        world.screen().height = c.height;
        EXPECT_NEAR(canvas->scaleFactor(), c.factor, 1e-5) << c.width << "x" << c.height;
        // The root rectangle is in canvas units, so multiplying by the factor must give the screen
        // back: 1440 pixels at factor 1.5 is 960 units.
        Rect root = canvas->rootRect();
        EXPECT_NEAR(root.w * c.factor, static_cast<float>(c.width), 0.05f) << c.width << "x" << c.height;
        EXPECT_NEAR(root.h * c.factor, static_cast<float>(c.height), 0.05f) << c.width << "x" << c.height;
    }
}

TEST_F(CanvasScreen, NestedRectResolvesToScreenPixels) {
    struct Case {
        int width, height;
        Rect title, half;  // expected, screen pixels, y down
    };
    const std::vector<Case> cases = {
        {1080, 1920, {440, 220, 200, 100}, {290, 1010, 500, 810}},
        {720, 1280, {293.3333f, 146.6667f, 133.3333f, 66.6667f}, {193.3333f, 673.3333f, 333.3333f, 540}},
        {1920, 1080, {860, 220, 200, 100}, {500, 590, 920, 390}},
    };
    GameObject* panel = MakeCanvas("Canvas")->gameObject().AddChild("Panel");
    // The insets run left, bottom, right, top. On 1080x1920 the panel covers x 40..1040 and y
    // 200..1820, counted down from the top.
    panel->rectTransform().SetStretch({0, 0}, {1, 1}, 40, 100, 40, 200);
    GameObject* group = panel->AddChild("Group");  // no rect of its own: passes the panel's through
    GameObject* title = group->AddChild("Title");
    // Hangs 20 below the middle of the panel's top edge: y = 200 + 20 = 220 and x = 540 - 100 =
    // 440 on 1080x1920. At 720x1280 the factor 2/3 scales these to 146.67 and 293.33.
    title->rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -20}, {200, 100});
    GameObject* half = group->AddChild("Half");
    // Takes the middle half of the panel's width and its lower half: x = 40 + 250 = 290, w = 500,
    // h = 1620 / 2 = 810, and y = 1820 - 810 = 1010.
    half->rectTransform().SetStretch({0.25f, 0}, {0.75f, 0.5f});
    for (const Case& c : cases) {
        world.screen().width = c.width;
        world.screen().height = c.height;
        for (auto [go, expected] : {std::pair{title, c.title}, std::pair{half, c.half}}) {
            Rect r = ScreenRectOf(*go);
            const std::string what = go->name() + " on " + std::to_string(c.width) + "x" + std::to_string(c.height);
            EXPECT_NEAR(r.x, expected.x, 0.01f) << what;
            EXPECT_NEAR(r.y, expected.y, 0.01f) << what;
            EXPECT_NEAR(r.w, expected.w, 0.01f) << what;
            EXPECT_NEAR(r.h, expected.h, 0.01f) << what;
        }
    }
    EXPECT_EQ(ScreenRectOf(*world.root().AddChild("loose")->AddChild("widget")).w, 0) << "not under a canvas";
}

// A button pressed through the real input path: events, then a frame.
enum class Do { Press, Move, Release, TouchDown, TouchMove, TouchUp, MakeNotInteractable };
// Button is the pixel (540, 960), the middle of the play button; Elsewhere is (540, 1300), below
// its lower edge at 1020.
enum class At { Button, Elsewhere };
struct Ev {
    Do what;
    At at = At::Button;
};
// The two canvas covers are made in the order opposite to their sorting, so a case passes only if
// sortingOrder, and not the order of creation, decides what lies on top.
enum class Cover { None, ImageOnTop, NonTargetOnTop, HigherCanvasMadeFirst, LowerCanvasMadeAfter };
struct ClickCase {
    const char* what;
    std::vector<std::vector<Ev>> frames;  // the events of each frame
    // Frame numbers as world.frameCount() gives them, with 1 for the first Step. The whole list is
    // compared, so a click fired twice fails as surely as a missing one.
    std::vector<int> clickedOnFrames;
    bool interactable = true;
    Cover cover = Cover::None;
};

class ButtonClicks : public CanvasScreen, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ButtonClicks, OnlyWhenPressAndReleaseAreBothOnIt) {
    const ClickCase& c = GetParam();
    world.SetFixedRate(60);
    auto coverAll = [](GameObject& parent) {
        GameObject* go = parent.AddChild("Cover");
        go->rectTransform().SetStretch({0, 0}, {1, 1});
        return go->AddComponent<Image>();
    };
    if (c.cover == Cover::HigherCanvasMadeFirst) coverAll(MakeCanvas("Popup", 1)->gameObject());
    GameObject* panel = MakeCanvas("Canvas")->gameObject().AddChild("Panel");
    GameObject* go = panel->AddChild("PlayButton");
    go->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 120});  // pixels 390..690 x 900..1020
    go->AddComponent<Image>();
    Button* button = go->AddComponent<Button>();
    button->interactable = c.interactable;
    GameObject* label = go->AddChild("Text");
    // The label covers the whole button, yet clicks are still expected: a child drawn over its
    // button must not block it.
    label->rectTransform().SetStretch({0, 0}, {1, 1});
    label->AddComponent<Text>()->text = "Play";
    // Added to the panel after the button, so it lies above it as a later sibling.
    if (c.cover == Cover::ImageOnTop) coverAll(*panel);
    if (c.cover == Cover::NonTargetOnTop) coverAll(*panel)->raycastTarget = false;
    if (c.cover == Cover::LowerCanvasMadeAfter) coverAll(MakeCanvas("Backdrop", -1)->gameObject());

    std::vector<int> clicks;
    button->AddListener([&] { clicks.push_back(static_cast<int>(world.frameCount())); });
    Input& in = world.input();
    for (const std::vector<Ev>& frame : c.frames) {
        for (const Ev& e : frame) {
            Vec2 p = e.at == At::Button ? Vec2{540, 960} : Vec2{540, 1300};
            switch (e.what) {
                case Do::Press: in.MouseMove(p); in.MouseButton(0, true); break;
                case Do::Move: in.MouseMove(p); break;
                case Do::Release: in.MouseMove(p); in.MouseButton(0, false); break;
                case Do::TouchDown: in.TouchDown(0, p); break;
                case Do::TouchMove: in.TouchMove(0, p); break;
                case Do::TouchUp: in.TouchUp(0, p); break;
                // Acts on the button directly, before Step reads the events, so a release listed
                // after it in the same frame already meets a button that may not click.
                case Do::MakeNotInteractable: button->interactable = false; break;
            }
        }
        // Step has to come first, as NewFrame wipes the press and release edges that the button
        // reads during the step.
        world.Step(0);
        in.NewFrame();
    }
    EXPECT_EQ(clicks, c.clickedOnFrames) << c.what;
    // Each case ends with a release, so the button must be up again whether or not it clicked.
    EXPECT_FALSE(button->pressed()) << c.what;
}

// Each inner list is one frame: {{kPress}, {kRelease}} spreads the click over two frames,
// {{kPress, kRelease}} puts it in one, and {} is a frame without events. The last argument makes
// test names from the descriptions, which must stay distinct because GoogleTest refuses
// duplicates.
const Ev kPress{Do::Press}, kRelease{Do::Release}, kPressOff{Do::Press, At::Elsewhere}, kReleaseOff{Do::Release, At::Elsewhere};

INSTANTIATE_TEST_SUITE_P(
    Canvas, ButtonClicks,
    ::testing::Values(
        ClickCase{"press and release on it", {{kPress}, {kRelease}}, {2}},
        ClickCase{"held a while clicks on release", {{kPress}, {}, {}, {kRelease}}, {4}},
        ClickCase{"press and release in one frame", {{kPress, kRelease}}, {1}},
        ClickCase{"released elsewhere", {{kPress}, {kReleaseOff}}, {}},
        ClickCase{"pressed elsewhere", {{kPressOff}, {kRelease}}, {}},
        ClickCase{"dragged off and back", {{kPress}, {{Do::Move, At::Elsewhere}}, {{Do::Move}}, {kRelease}}, {4}},
        ClickCase{"second press after one released elsewhere", {{kPress}, {kReleaseOff}, {kPress}, {kRelease}}, {4}},
        ClickCase{"finger down and up on it", {{{Do::TouchDown}}, {{Do::TouchUp}}}, {2}},
        ClickCase{"finger wanders within it", {{{Do::TouchDown}}, {{Do::TouchMove}}, {{Do::TouchUp}}}, {3}},
        ClickCase{"finger lifted elsewhere", {{{Do::TouchDown}}, {{Do::TouchUp, At::Elsewhere}}}, {}},
        ClickCase{"not interactable", {{kPress}, {kRelease}}, {}, false},
        ClickCase{"made not interactable while pressed", {{kPress}, {{Do::MakeNotInteractable}, kRelease}}, {}},
        ClickCase{"an image lies on top", {{kPress}, {kRelease}}, {}, true, Cover::ImageOnTop},
        ClickCase{"a non-target image lies on top", {{kPress}, {kRelease}}, {2}, true, Cover::NonTargetOnTop},
        ClickCase{"a higher canvas made first covers it", {{kPress}, {kRelease}}, {}, true, Cover::HigherCanvasMadeFirst},
        ClickCase{"a lower canvas made after lies beneath", {{kPress}, {kRelease}}, {2}, true, Cover::LowerCanvasMadeAfter}),
    [](const ::testing::TestParamInfo<ClickCase>& test) { return CaseName(test.param.what); });

TEST_F(CanvasScreen, ButtonSwitchedOffWhilePressedDoesNotClickWhenBack) {
    world.SetFixedRate(60);
    GameObject* go = MakeCanvas("Canvas")->gameObject().AddChild("Button");
    go->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 120});
    go->AddComponent<Image>();
    Button* button = go->AddComponent<Button>();
    int clicks = 0;
    button->AddListener([&clicks] { ++clicks; });
    Input& in = world.input();
    in.MouseMove({540, 960});
    in.MouseButton(0, true);
    world.Step(0);
    in.NewFrame();
    EXPECT_TRUE(button->pressed());
    // No Step runs between off and on, so the press has to be forgotten by the switching itself.
    // The release that follows is over the button and would click if the press were still
    // remembered.
    go->SetActive(false);
    go->SetActive(true);
    in.MouseButton(0, false);
    world.Step(0);
    EXPECT_EQ(clicks, 0) << "the press was forgotten when the button went away";
    EXPECT_FALSE(button->pressed()) << "nor is it still drawn pressed";
}

}  // namespace
}  // namespace engine
