/*
 * Draws small worlds into an OffscreenRenderer and checks the resulting pixels. Scene sets up the
 * screen and a main camera, and its helpers add sprites, canvases, images and texts. Scene::At
 * renders and then reads a pixel, while PixelAt reads the picture of the last render, so a change
 * to the world shows up only after rendering again. Text is judged by Ink, the box around its
 * drawn pixels, because exact glyph shapes depend on the machine's font. Blended colours are
 * compared with a tolerance, solid ones exactly.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Narrow.h"
#include "engine/SpriteRenderer.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "engine/headless/OffscreenRenderer.h"
#include "engine/sdl/SdlPainter.h"

namespace engine {
namespace {

using Pixel = OffscreenRenderer::Pixel;

// 300x400 portrait; the camera shows 10 board units top to bottom, so one unit is 40 px
// and board (0,0) is pixel (150,200). The canvas reference equals the screen: scale 1.
constexpr int W = 300, H = 400;
constexpr Color BACKGROUND{0.1f, 0.2f, 0.3f};
// BACKGROUND in bytes: 0.1 * 255 = 25.5 rounds to 26, 0.2 gives 51, and 0.3 gives 76.5, which
// rounds to 77.
constexpr Pixel BG{26, 51, 77};

// Adding 0.5 before the cast rounds to the nearest byte: 0.5 gives 127.5 and becomes 128. Channels
// must lie in 0..1, and alpha is ignored.
Pixel P(Color c) { return {Uint8(c.r * 255 + 0.5f), Uint8(c.g * 255 + 0.5f), Uint8(c.b * 255 + 0.5f)}; }

// As text, a failed comparison prints the three channel values.
std::string Str(Pixel p) { return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b); }

// Each channel must be within the tolerance by itself. The bytes are promoted to int before
// subtracting, so 10 - 20 is -10 and does not wrap.
bool Near(Pixel a, Pixel b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class Scene {
public:
    Scene() {
        world.screen().width = W;
        world.screen().height = H;
        GameObject* cam = world.root().AddChild("Main Camera");
        // Rendering finds its camera by this tag; a test below takes it away and the board is no
        // longer drawn.
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<Camera>();
        // Half the visible height in board units: 5 shows 10 units over 400 px, hence 40 px per
        // unit.
        camera->orthographicSize = 5;
        camera->backgroundColor = BACKGROUND;
    }

    // Position and size are in board units relative to the parent, with y up. The sprite is
    // appended as the last child, so a later call stands later in scene order.
    SpriteRenderer* Sprite(GameObject& parent, Vec2 pos, Vec2 size, Color c, SpriteRenderer::Shape shape = SpriteRenderer::Shape::Rect) {
        GameObject* go = parent.AddChild("Sprite");
        go->transform.localPosition = {pos.x, pos.y, 0};
        auto* s = go->AddComponent<SpriteRenderer>();
        s->size = size;
        s->color = c;
        s->shape = shape;
        return s;
    }

    Canvas* AddCanvas(int sortingOrder = 0) {
        GameObject* go = world.root().AddChild("Canvas");
        auto* canvas = go->AddComponent<Canvas>();
        canvas->referenceResolution = {float(W), float(H)};
        canvas->sortingOrder = sortingOrder;
        return canvas;
    }

    // An image given by its screen-pixel box (y down), placed through canvas units.
    Image* AddImage(GameObject& parent, int x, int y, int w, int h, Color c, Image::Shape shape = Image::Shape::Rect) {
        GameObject* go = parent.AddChild("Image");
        // Both anchors sit at the lower left corner, where y runs up, so the box is flipped. For y
        // 330 and height 60 the lower edge is 400 - 330 - 60 = 10 units above the bottom.
        go->rectTransform().SetAnchored({0, 0}, {0, 0}, {float(x), float(H - y - h)}, {float(w), float(h)});
        auto* img = go->AddComponent<Image>();
        img->color = c;
        img->shape = shape;
        return img;
    }

    Text* AddText(GameObject& parent, std::string text, float size) {
        GameObject* go = parent.AddChild("Text");
        // The text fills its parent, so the parent's rect decides where it is aligned and wrapped.
        go->rectTransform().SetStretch({0, 0}, {1, 1});
        auto* t = go->AddComponent<Text>();
        t->text = std::move(text);
        t->fontSize = size;
        return t;
    }

    // Renders the world anew before reading. Use out.PixelAt for further pixels of the same
    // picture.
    Pixel At(int x, int y) {
        EXPECT_TRUE(out.Render(world));
        return out.PixelAt(x, y);
    }

    World world;
    Camera* camera = nullptr;
    OffscreenRenderer out;
};

struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
    bool empty() const { return x1 < x0; }
    // Both ends belong to the box: x 50..89 is 40 px wide. The default box gives 0.
    int w() const { return x1 - x0 + 1; }
    int h() const { return y1 - y0 + 1; }
};

// Bounding box of pixels inside the area that differ from `paper`.
Box Ink(const OffscreenRenderer& out, int x0, int y0, int x1, int y1, Pixel paper) {
    // Starts inside out, so that the first differing pixel sets all four edges through min and
    // max. The area excludes x1 and y1 while the resulting box includes its edges, which is why
    // callers add 1 when they pass a box's edge back in. Pixels within 40 of the paper, such as
    // faint glyph edges, do not count.
    Box b{x1, y1, x0 - 1, y0 - 1};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!Near(out.PixelAt(x, y), paper, 40)) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
            }
    // Answers the default empty box in place of the inside-out start value.
    if (b.x1 < b.x0) return {};
    return b;
}

// Counts what Ink would enclose, with the same tolerance, as a measure of how heavy the strokes
// are.
int InkCount(const OffscreenRenderer& out, int x0, int y0, int x1, int y1, Pixel paper) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += !Near(out.PixelAt(x, y), paper, 40);
    return n;
}

// ---- Board sprites

struct SpriteCase {
    const char* what;
    // Scales the parent object, not the sprite, so it acts on the sprite's position as well as on
    // its size.
    Vec2 parentScale;
    float rotation;
    Vec2 pos, size;
    SpriteRenderer::Shape shape;
    // Pixels that must show the sprite's colour and the background. For the disc, (106,356) is 36
    // px right of and below the centre, about 51 px away: within the bounding box but beyond the
    // radius of 40.
    std::vector<std::pair<int, int>> inside, outside;
};

class RenderSprite : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(RenderSprite, LandsWhereTheCameraSeesIt) {
    const SpriteCase& c = GetParam();
    Scene s;
    GameObject* parent = s.world.root().AddChild("Board");
    parent->transform.localScale = c.parentScale;
    SpriteRenderer* sprite = s.Sprite(*parent, c.pos, c.size, Color{0.9f, 0.1f, 0.2f}, c.shape);
    // The turn, in degrees, is applied to the sprite's own object, so it turns about its own
    // centre and stays in place.
    sprite->gameObject().transform.localRotationZ = c.rotation;
    ASSERT_TRUE(s.out.Render(s.world));
    for (auto [x, y] : c.inside) EXPECT_EQ(Str(s.out.PixelAt(x, y)), Str(P({0.9f, 0.1f, 0.2f}))) << c.what << " inside " << x << "," << y;
    for (auto [x, y] : c.outside) EXPECT_EQ(Str(s.out.PixelAt(x, y)), Str(BG)) << c.what << " outside " << x << "," << y;
}

// Cases are named by index because gtest does not accept spaces in parameter names; `what` appears
// in the failure messages instead.
INSTANTIATE_TEST_SUITE_P(
    Board, RenderSprite,
    ::testing::Values(
        // (-2,3) is pixel (70,80); a unit square spans x 50..90, y 60..100.
        SpriteCase{"unit square", {1, 1}, 0, {-2, 3}, {1, 1}, SpriteRenderer::Shape::Rect,
                   {{70, 80}, {51, 61}, {88, 98}}, {{48, 80}, {92, 80}, {70, 58}, {70, 102}}},
        // A 2x0.5 bar turned a quarter stands upright: x 220..240, y 240..320 around (230,280).
        SpriteCase{"quarter turn", {1, 1}, 90, {2, -2}, {2, 0.5f}, SpriteRenderer::Shape::Rect,
                   {{230, 245}, {230, 315}}, {{200, 280}, {260, 280}}},
        // Parent scale 2 doubles both the offset and the size: centre (230,120), 40 px wide.
        SpriteCase{"scaled parent", {2, 2}, 0, {1, 1}, {0.5f, 0.5f}, SpriteRenderer::Shape::Rect,
                   {{212, 102}, {248, 138}}, {{207, 120}, {253, 120}}},
        // A disc of radius 40 px around (70,320): its bounding box corners stay empty.
        SpriteCase{"disc", {1, 1}, 0, {-2, -3}, {2, 2}, SpriteRenderer::Shape::Circle,
                   {{70, 320}, {105, 320}, {70, 285}}, {{34, 284}, {106, 356}, {112, 320}}},
        // A rounded bar 80x20 px: ends are round (corners empty), the middle is full.
        SpriteCase{"rounded bar", {1, 1}, 0, {0, 0}, {2, 0.5f}, SpriteRenderer::Shape::RoundedRect,
                   {{150, 200}, {112, 200}, {150, 191}}, {{110, 190}, {189, 209}}}),
    [](const ::testing::TestParamInfo<SpriteCase>& test) { return "Case" + std::to_string(test.index); });

TEST(Render, SpritesStackBySortingOrderThenSceneOrderAndSkipDeadOnes) {
    Scene s;
    GameObject& root = s.world.root();
    const Color green{0, 1, 0}, red{1, 0, 0}, blue{0, 0, 1};
    // Green and blue share order 1 and red has 0, so scene order decides between green and blue
    // while red lies below both.
    SpriteRenderer* a = s.Sprite(root, {0, 0}, {1, 1}, green);
    a->sortingOrder = 1;
    s.Sprite(root, {0, 0}, {1, 1}, red)->sortingOrder = 0;
    SpriteRenderer* c = s.Sprite(root, {0, 0}, {1, 1}, blue);
    c->sortingOrder = 1;
    // Above everything, but not live: an inactive parent and a disabled component.
    GameObject* hidden = root.AddChild("Hidden");
    s.Sprite(*hidden, {0, 0}, {1, 1}, Color::White())->sortingOrder = 9;
    hidden->SetActive(false);
    s.Sprite(root, {0, 0}, {1, 1}, Color::White())->SetEnabled(false);

    EXPECT_EQ(Str(s.At(150, 200)), Str(P(blue))) << "equal orders: the later in the scene is on top";
    c->gameObject().SetActive(false);
    EXPECT_EQ(Str(s.At(150, 200)), Str(P(green)));
    // Green now ranks below red's 0. The order is changed between renders, so it must be read
    // afresh and not kept from the first sorting.
    a->sortingOrder = -1;
    EXPECT_EQ(Str(s.At(150, 200)), Str(P(red)));
}

// ---- Canvas widgets

TEST(Render, WidgetsDrawParentsFirstAndSkipInactiveSubtrees) {
    Scene s;
    GameObject& canvas = s.AddCanvas()->gameObject();
    const Color grey{0.8f, 0.8f, 0.8f}, red{1, 0, 0}, blue{0, 0, 1};
    // The panel covers x 10..130 and y 330..390, which puts its centre at (70,360).
    GameObject& panel = s.AddImage(canvas, 10, 330, 120, 60, grey)->gameObject();
    // Centred in the panel: x 50..90, y 350..370.
    GameObject* child = panel.AddChild("Child");
    child->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 20});
    child->AddComponent<Image>()->color = red;
    GameObject* cover = panel.AddChild("Cover");
    cover->rectTransform().SetStretch({0, 0}, {1, 1});
    cover->AddComponent<Image>()->color = blue;
    // Cover comes after Child and fills the panel: if it were drawn, the probes at (70,360) and
    // (20,340) would both read blue.
    cover->SetActive(false);
    // A widget under a board sprite's pixels is drawn over it.
    s.Sprite(s.world.root(), {-1.5f, -4}, {0.5f, 0.5f}, Color{0, 1, 0});

    EXPECT_EQ(Str(s.At(70, 360)), Str(P(red)));
    EXPECT_EQ(Str(s.out.PixelAt(20, 340)), Str(P(grey)));
    // The green sprite spans x 80..100 and the red child ends at 90, so at x 95 it is the panel
    // that has to hide the green.
    EXPECT_EQ(Str(s.out.PixelAt(95, 360)), Str(P(grey))) << "the board sprite at (90,360) is under the canvas";
    EXPECT_EQ(Str(s.out.PixelAt(5, 360)), Str(BG));
    EXPECT_EQ(Str(s.out.PixelAt(135, 360)), Str(BG));
    EXPECT_EQ(Str(s.out.PixelAt(70, 325)), Str(BG));

    child->GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(Str(s.At(70, 360)), Str(P(grey))) << "a disabled image is not drawn";
}

TEST(Render, ImageShapesHaveRoundEdges) {
    Scene s;
    GameObject& canvas = s.AddCanvas()->gameObject();
    const Color c{1, 1, 0};
    Image* rounded = s.AddImage(canvas, 150, 100, 100, 60, c, Image::Shape::RoundedRect);
    // The corner circle at the lower right is centred on (234,144). The probe (248,158) is 14 px
    // off both ways, about 19.8 px away and so outside the radius of 16.
    rounded->cornerRadius = 16;
    s.AddImage(canvas, 20, 100, 60, 60, c, Image::Shape::Circle);
    s.AddImage(canvas, 20, 200, 60, 60, c, Image::Shape::Rect);
    ASSERT_TRUE(s.out.Render(s.world));
    struct Probe {
        int x, y;
        bool filled;
    };
    // The circle is centred on (50,130) with radius 30, so (22,102) at about 39.6 px is empty. The
    // rect covers x 20..79: its right edge at 80 is already background.
    const Probe probes[] = {
        {200, 130, true}, {151, 130, true}, {200, 101, true}, {248, 158, false}, {151, 101, false}, {249, 101, false},  // rounded
        {50, 130, true},  {21, 130, true},  {50, 101, true},  {22, 102, false},  {78, 158, false},                       // circle
        {21, 201, true},  {79, 259, true},  {19, 201, false}, {80, 259, false},                                         // rect
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Str(s.out.PixelAt(p.x, p.y)), Str(p.filled ? P(c) : BG)) << p.x << "," << p.y;
}

TEST(Render, ButtonTintsItsImageWhilePressedOrDisabled) {
    Scene s;
    GameObject& canvas = s.AddCanvas()->gameObject();
    Image* img = s.AddImage(canvas, 100, 100, 100, 50, Color::White());
    Button* button = img->gameObject().AddComponent<Button>();
    EXPECT_EQ(Str(s.At(150, 125)), Str({255, 255, 255}));

    // Pressed through the real pointer path; released only next frame.
    s.world.input().NewFrame();
    // The middle of the button, which spans x 100..200 and y 100..150. A frame runs as NewFrame,
    // then the input events, then Step, and the pressed state is checked after Step.
    s.world.input().MouseMove({150, 125});
    s.world.input().MouseButton(0, true);
    s.world.Step(1.0f / 60);
    ASSERT_TRUE(button->pressed());
    EXPECT_EQ(Str(s.At(150, 125)), Str(P(button->pressedTint)));
    s.world.input().NewFrame();
    s.world.input().MouseButton(0, false);
    s.world.Step(1.0f / 60);
    ASSERT_FALSE(button->pressed());

    // Disabled tint is translucent: a blend of the tinted white and the background.
    button->interactable = false;
    Color t = button->disabledTint;
    // Ordinary alpha blending per channel: the tint weighted by its alpha, plus the background
    // weighted by the rest. The image is white, so the tint itself is the source colour.
    Pixel expected{Uint8(t.r * t.a * 255 + BG.r * (1 - t.a)), Uint8(t.g * t.a * 255 + BG.g * (1 - t.a)),
                   Uint8(t.b * t.a * 255 + BG.b * (1 - t.a))};
    Pixel got = s.At(150, 125);
    // The expected value is truncated by the cast and the painter rounds in its own way, so a few
    // steps of difference are allowed.
    EXPECT_TRUE(Near(got, expected, 3)) << Str(got) << " vs " << Str(expected);

    // What lies inside it (a slider's handle, a colour swatch, a label) is dimmed with it.
    GameObject* inner = img->gameObject().AddChild("Swatch");
    // The swatch takes the left fifth of the button, x 100..120, so the probe at x 105 hits it and
    // the one at x 150 did not.
    inner->rectTransform().SetStretch({0, 0}, {0.2f, 1});
    inner->AddComponent<Image>()->color = Color::White();
    // Drawn over the dimmed button: the same translucent layer once more.
    Pixel over{Uint8(t.r * t.a * 255 + expected.r * (1 - t.a)), Uint8(t.g * t.a * 255 + expected.g * (1 - t.a)),
               Uint8(t.b * t.a * 255 + expected.b * (1 - t.a))};
    Pixel dimmed = s.At(105, 125);
    EXPECT_TRUE(Near(dimmed, over, 3)) << Str(dimmed) << " vs " << Str(over);
}

TEST(Render, CanvasesStackBySortingOrderOverTheBoard) {
    Scene s;
    const Color purple{0.5f, 0, 0.5f}, orange{1, 0.5f, 0};
    // The canvas with the higher order is added first, so scene order alone would put orange on
    // top.
    GameObject& top = s.AddCanvas(1)->gameObject();
    GameObject& bottom = s.AddCanvas(0)->gameObject();
    s.AddImage(top, 100, 100, 50, 50, purple);
    s.AddImage(bottom, 100, 100, 100, 100, orange);
    EXPECT_EQ(Str(s.At(120, 120)), Str(P(purple)));
    EXPECT_EQ(Str(s.out.PixelAt(180, 180)), Str(P(orange)));
    // Below the other canvas's 0, purple is now covered by the orange image, which contains its
    // whole box.
    top.GetComponent<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(Str(s.At(120, 120)), Str(P(orange)));
}

TEST(Render, WithoutAMainCameraOnlyCanvasesAreDrawnOnBlack) {
    Scene s;
    // The camera remains in the world; losing its tag is enough to drop both the board and the
    // background colour.
    s.camera->gameObject().SetTag("Untagged");
    s.Sprite(s.world.root(), {0, 0}, {1, 1}, Color::White());
    s.AddImage(s.AddCanvas()->gameObject(), 0, 0, 10, 10, Color{1, 0, 0});
    EXPECT_EQ(Str(s.At(150, 200)), Str({0, 0, 0}));
    EXPECT_EQ(Str(s.out.PixelAt(5, 5)), Str({255, 0, 0}));
}

// ---- Text

class RenderText : public ::testing::Test {
protected:
    // White paper over the whole screen, and a black text in the box x 50..250, y 50..150.
    void SetUp() override {
        canvas = &s.AddCanvas()->gameObject();
        GameObject* paper = canvas->AddChild("Paper");
        paper->rectTransform().SetStretch({0, 0}, {1, 1});
        paper->AddComponent<Image>()->color = Color::White();
        GameObject* box = canvas->AddChild("Box");
        // The box's lower edge is 250 units above the bottom of the screen, which is pixel row 150
        // counted from the top.
        box->rectTransform().SetAnchored({0, 0}, {0, 0}, {50, float(H - 150)}, {200, 100});
        text = s.AddText(*box, "", 30);
        ASSERT_TRUE(s.out.Render(s.world));
        // A skip in SetUp also skips the test's body, which could find no ink without a font. The
        // painter is asked after a successful render.
        if (!s.out.painter()->hasFont()) GTEST_SKIP() << "no font on this machine";
    }
    // Answers the box around what differs from the white paper. The paper hides the camera's
    // background, so that is the text unless a test adds something else.
    Box Draw() {
        EXPECT_TRUE(s.out.Render(s.world));
        return Ink(s.out, 0, 0, W, H, WHITE);
    }
    static constexpr Pixel WHITE{255, 255, 255};
    Scene s;
    GameObject* canvas = nullptr;
    Text* text = nullptr;
};

TEST_F(RenderText, AlignsInsideItsRect) {
    text->text = "Hi";
    struct Case {
        Text::Anchor anchor;
        int column, row;  // third of the rect the ink must sit in: 0, 1, 2
    };
    const Case cases[] = {{Text::Anchor::UpperLeft, 0, 0},   {Text::Anchor::UpperCenter, 1, 0}, {Text::Anchor::UpperRight, 2, 0},
                          {Text::Anchor::MiddleLeft, 0, 1},  {Text::Anchor::MiddleCenter, 1, 1}, {Text::Anchor::MiddleRight, 2, 1},
                          {Text::Anchor::LowerLeft, 0, 2},   {Text::Anchor::LowerCenter, 1, 2}, {Text::Anchor::LowerRight, 2, 2}};
    for (const Case& c : cases) {
        text->alignment = c.anchor;
        Box ink = Draw();
        ASSERT_FALSE(ink.empty()) << int(c.anchor);
        // Ink never leaves the text's box.
        EXPECT_GE(ink.x0, 50);
        EXPECT_LT(ink.x1, 250);
        EXPECT_GE(ink.y0, 50);
        EXPECT_LT(ink.y1, 150);
        float cx = engine::Narrow<float>(ink.x0 + ink.x1) / 2.0f, cy = engine::Narrow<float>(ink.y0 + ink.y1) / 2.0f;
        // Divides the distance from the box's edge by a third of its width: a centre at x 150
        // gives 100 / 66.7 = 1.5, cut to column 1. Rows work the same way with thirds of 33.3 px.
        EXPECT_EQ(int((cx - 50) / (200 / 3.0f)), c.column) << "anchor " << int(c.anchor) << " centre x " << cx;
        EXPECT_EQ(int((cy - 50) / (100 / 3.0f)), c.row) << "anchor " << int(c.anchor) << " centre y " << cy;
    }
}

TEST_F(RenderText, MixedSizesShareABaseline) {
    text->alignment = Text::Anchor::MiddleLeft;
    text->text = "<size=60>H</size>H";
    Box all = Draw();
    ASSERT_FALSE(all.empty());
    // The big H starts at the left; find the blank column that ends it.
    int gap = all.x0;
    while (gap <= all.x1 && !Ink(s.out, gap, all.y0, gap + 1, all.y1 + 1, WHITE).empty()) ++gap;
    // The crossbar of an H leaves no blank column inside the letter, so the first blank one lies
    // between the two letters.
    Box big = Ink(s.out, all.x0, all.y0, gap, all.y1 + 1, WHITE);
    Box small = Ink(s.out, gap, all.y0, all.x1 + 1, all.y1 + 1, WHITE);
    // Had no blank column been found, gap would lie past the right edge and this box would be
    // empty; the heights below are not divided in that case.
    ASSERT_FALSE(small.empty());
    // An H has no part below the baseline, so its lowest ink row marks the line it stands on.
    EXPECT_NEAR(big.y1, small.y1, 1) << "both H stand on the same line";
    EXPECT_NEAR(double(big.h()) / small.h(), 2.0, 0.3) << "60 against the text's 30";
}

TEST_F(RenderText, BoldAndColourAndRichTextSwitch) {
    text->text = "Hello";
    Draw();
    int regular = InkCount(s.out, 0, 0, W, H, WHITE);
    text->text = "<b>Hello</b>";
    Draw();
    int bold = InkCount(s.out, 0, 0, W, H, WHITE);
    // Integer arithmetic for at least a tenth more ink, a margin that keeps small differences in
    // smoothing from passing as bold.
    EXPECT_GT(bold, regular * 11 / 10) << "bold strokes are heavier";

    // The same string is drawn both ways: 12 characters with the tags shown against 5 once they
    // are parsed.
    text->richText = false;
    Box literal = Draw();
    text->richText = true;
    Box parsed = Draw();
    EXPECT_GT(literal.w(), parsed.w() * 3 / 2) << "with rich text off the tags are shown";

    text->color = Color{1, 0, 0};
    Draw();
    // White paper has green 255 and red text has 0, with smoothed edges in between, so the pixel
    // with the least green is one the glyph covers fully. The box found for the black text still
    // fits, as a colour change moves nothing.
    Pixel darkest{255, 255, 255};
    for (int y = parsed.y0; y <= parsed.y1; ++y)
        for (int x = parsed.x0; x <= parsed.x1; ++x)
            if (s.out.PixelAt(x, y).g < darkest.g) darkest = s.out.PixelAt(x, y);
    EXPECT_EQ(Str(darkest), Str({255, 0, 0}));
}

TEST_F(RenderText, BreaksLinesAtNewlinesAndWrapsAtSpaces) {
    text->fontSize = 20;
    text->text = "A";
    // This is the ink height of a single A, not the spacing of lines; two lines are therefore
    // taller than twice this value.
    int lineHeight = Draw().h();
    text->text = "A\nA";
    Box two = Draw();
    EXPECT_GT(two.h(), 2 * lineHeight) << "two lines with a gap between";

    // Far wider than the 200 px box on one line; wrapped it fits, on several lines.
    text->text = "one two three four five six seven eight nine ten eleven twelve";
    Box wrapped = Draw();
    EXPECT_GE(wrapped.x0, 50);
    EXPECT_LT(wrapped.x1, 250);
    EXPECT_GT(wrapped.h(), 3 * lineHeight);
}

TEST_F(RenderText, RepeatedFramesReuseEveryCache) {
    text->text = "<b>Found devices</b> <size=38>(2)</size>\nsecond line";
    s.AddImage(*canvas, 10, 200, 60, 30, Color{0, 0, 1}, Image::Shape::RoundedRect);
    Draw();
    // Kept as a copy of the counters after the first frame. Frames that change nothing must leave
    // them equal, which shows that no layout, text picture or disc was made again.
    SdlPainter::Stats first = s.out.painter()->stats();
    Draw();
    Draw();
    SdlPainter::Stats again = s.out.painter()->stats();
    EXPECT_EQ(again.layouts, first.layouts);
    EXPECT_EQ(again.textRenders, first.textRenders);
    EXPECT_EQ(again.discs, first.discs);
    text->color = Color{0, 0.5f, 0};
    Draw();
    EXPECT_EQ(s.out.painter()->stats().textRenders, first.textRenders) << "a colour change only tints";
}

TEST_F(RenderText, HostileTextDoesNotHurt) {
    // One enormous word, thousands of lines, and huge sizes: drawn or cut, never a crash.
    text->text = std::string(200000, 'W');
    Draw();
    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += "line\n";
    text->text = lines;
    Draw();
    text->text = "<size=500><size=500>big</size></size>";
    // Added to the nested size tags, this asks for a size far beyond what could be drawn as it
    // stands.
    text->fontSize = 1e9f;
    Draw();
    // The last byte opens a two-byte UTF-8 sequence that never ends, so a decoder that did not
    // check the length would read past the text. Size 30 is set again so that the remaining text
    // can leave ink.
    text->text = "\xff\xfe\x80 bad utf8 \xc3";
    text->fontSize = 30;
    EXPECT_FALSE(Draw().empty());
}

// ---- Offscreen target

TEST(Render, ShotsSaveWhatWasDrawnAndFollowTheScreenSize) {
    Scene s;
    s.Sprite(s.world.root(), {0, 0}, {1, 1}, Color{1, 0, 0});
    auto dir = std::filesystem::temp_directory_path() / ("quenlit-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(s.out.Shot(s.world, path));
    // The smart pointers free the SDL surfaces also when a failed ASSERT leaves the test early.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> png(IMG_Load(path.c_str()), &SDL_FreeSurface);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->w, W);
    EXPECT_EQ(png->h, H);
    // Converted to a format with 32 bits per pixel, since the loaded PNG may use another layout
    // and `at` reads whole Uint32 values.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgb(SDL_ConvertSurfaceFormat(png.get(), SDL_PIXELFORMAT_RGB888, 0),
                                                                 &SDL_FreeSurface);
    ASSERT_TRUE(rgb);
    auto at = [&](int x, int y) {
        Pixel p;
        // The pitch is the length of a row in bytes, so the row offset is added to a byte pointer
        // before x counts in whole pixels.
        Uint32 v = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgb->pixels) + y * rgb->pitch)[x];
        SDL_GetRGB(v, rgb->format, &p.r, &p.g, &p.b);
        return p;
    };
    EXPECT_EQ(Str(at(150, 200)), Str({255, 0, 0}));
    EXPECT_EQ(Str(at(5, 5)), Str(BG));

    // Turned to landscape: the target follows, and the sprite is still at the centre.
    s.world.screen().width = H;
    s.world.screen().height = W;
    ASSERT_TRUE(s.out.Render(s.world));
    EXPECT_EQ(s.out.width(), H);
    EXPECT_EQ(s.out.height(), W);
    // The centre of a 400x300 picture is (200,150). At 30 px per unit the sprite still covers it.
    EXPECT_EQ(Str(s.out.PixelAt(H / 2, W / 2)), Str({255, 0, 0}));

    s.world.screen().width = 0;
    EXPECT_FALSE(s.out.Render(s.world)) << "an impossible size is refused, not crashed on";
    // After the refused render there is nothing to save: SavePng fails and does not write the
    // earlier picture.
    EXPECT_FALSE(s.out.SavePng((dir / "none.png").string()));
    std::filesystem::remove_all(dir);
}

TEST(Render, HugeShapesAreClippedNotFatal) {
    Scene s;
    // At 40 px per unit this is 4e10 px across, more than a 32-bit int can hold, so the shape must
    // be cut to the screen before its edges become pixel numbers.
    s.Sprite(s.world.root(), {0, 0}, {1e9f, 1e9f}, Color{0, 1, 0}, SpriteRenderer::Shape::Circle);
    s.Sprite(s.world.root(), {0, 0}, {1e9f, 1e9f}, Color{0, 1, 0}, SpriteRenderer::Shape::RoundedRect)->sortingOrder = -1;
    // Opposite corners of the screen lie well inside both shapes and must be filled.
    EXPECT_EQ(Str(s.At(0, 0)), Str({0, 255, 0}));
    EXPECT_EQ(Str(s.out.PixelAt(W - 1, H - 1)), Str({0, 255, 0}));
}

}  // namespace
}  // namespace engine
