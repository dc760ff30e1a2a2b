// The window skips walking the scene in a frame where nothing was marked changed. A
// change that slips past the marks would leave the old picture on screen, so these play
// real games and check that every frame the gate lets pass unseen would have drawn
// exactly what was drawn last.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Side.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/DrawList.h"
#include "engine/PixelImage.h"
#include "engine/RepaintGate.h"
#include "engine/SceneRenderer.h"
#include "engine/SpriteRenderer.h"
#include "engine/Widgets.h"
#include "support/GameFixture.h"
#include "util/Toasts.h"

namespace quenlit::test {
namespace {

engine::DrawList Record(engine::World& world) {
    engine::DrawList d;
    engine::RenderScene(world, d);
    return d;
}

class RepaintTest : public GameFixture {
protected:
    // Steps frames as the window would: a frame the gate passes must record what was
    // drawn last. Returns how many frames were drawn.
    int Watch(int frames, const std::function<void(int)>& eachFrame = {}) {
        int drawn = 0;
        for (int f = 0; f < frames; ++f) {
            if (eachFrame) eachFrame(f);
            world.Step(1.0f / 60);
            world.input().NewFrame();
            if (!gate.Changed(world.screen())) {
                if (!(Record(world) == shown)) {
                    ADD_FAILURE() << "frame " << world.frameCount() << " changed the picture without marking it";
                    return drawn;
                }
                continue;
            }
            gate.Drawing(world.screen());
            shown = Record(world);
            ++drawn;
        }
        return drawn;
    }

    engine::RepaintGate gate;
    engine::DrawList shown;
};

TEST_F(RepaintTest, WholeGamesNeverChangeThePictureUnmarkedAndAWaitingBoardDrawsNothing) {
    struct Case {
        int size;
        bool ai;
    };
    for (const Case c : {Case{3, false}, Case{3, true}}) {
        SCOPED_TRACE(c.ai ? "against the computer" : "two on one device");
        Start(c.size, c.ai);
        // A side every 20 frames, so animations, the turn marker's slide and the
        // computer's waits run between moves; then the result panel and a toast.
        int played = Watch(60 * 40, [&](int f) {
            if (f % 20 == 10 && gc->gameState == GameController::GameState::Running)
                if (Side* s = gc->FirstUndrawnSide()) s->OnClick();
            if (f == 60 * 30)
                if (Toasts* t = Toasts::Instance()) t->Show("Saved", Toasts::DURATION_SHORT);
        });
        ASSERT_EQ(gc->gameState, GameController::GameState::Ended);
        EXPECT_GT(played, 0);
    }
    // Settled, a board waiting for a move marks nothing: not one frame is drawn.
    Start(15);
    Watch(60 * 5);
    EXPECT_EQ(Watch(120), 0);
}

// Each kind of change through which the scene is edited reaches the gate, and draws a
// different picture; setting a field to the value it has is no change.
TEST(RepaintGate, EveryKindOfChangeIsSeenAndAnUnchangedValueIsNot) {
    engine::World world;
    engine::World::Scope scope(world);
    world.screen() = {400, 300, 160, -2};
    engine::GameObject* cam = world.root().AddChild("Main Camera");
    cam->SetTag("MainCamera");
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->orthographicSize = 10;
    auto* sprite = world.root().AddChild("Dot")->AddComponent<engine::SpriteRenderer>();
    engine::GameObject* ui = world.root().AddChild("Canvas");
    ui->AddComponent<engine::Canvas>();
    engine::GameObject* label = ui->AddChild("Label");
    label->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 80});
    auto* text = label->AddComponent<engine::Text>();
    text->text = "Hello";
    engine::GameObject* pictureObject = ui->AddChild("Picture");
    auto* image = pictureObject->AddComponent<engine::Image>();
    auto picture = std::make_shared<engine::PixelImage>(2, 2);
    image->sprite = picture;
    auto* button = ui->AddChild("Button")->AddComponent<engine::Button>();
    button->gameObject().AddComponent<engine::Image>();

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"sprite colour", [&] { sprite->color = engine::Color{1, 0, 0, 1}; }},
        {"sprite size", [&] { sprite->size = engine::Vec2{2, 1}; }},
        {"position", [&] { sprite->gameObject().transform.localPosition = engine::Vec3{0.5f, 0, 0}; }},
        {"rotation", [&] { sprite->gameObject().transform.localRotationZ = 90.0f; }},
        {"one corner of a rectangle", [&] { engine::SetY(label->rectTransform().offsetMax, 60); }},
        {"anchored rectangle", [&] { label->rectTransform().SetAnchored({0, 0}, {0, 0}, {10, 10}, {100, 40}); }},
        {"text", [&] { text->text = "Hello there"; }},
        {"font size", [&] { text->fontSize = 20; }},
        {"a pixel of a shown picture", [&] { picture->SetPixel(0, 0, engine::Color{0, 1, 0, 1}); }},
        {"another picture", [&] { image->sprite = std::make_shared<engine::PixelImage>(3, 3); }},
        {"control switched off", [&] { button->interactable = false; }},
        {"camera zoom", [&] { camera->orthographicSize = 5.0f; }},
        {"background", [&] { camera->backgroundColor = engine::Color{0, 0, 1, 1}; }},
        {"object hidden", [&] { label->SetActive(false); }},
        {"component switched off", [&] { sprite->SetEnabled(false); }},
        {"object added", [&] { world.root().AddChild("Dot 2")->AddComponent<engine::SpriteRenderer>(); }},
        {"object destroyed", [&] { engine::Destroy(pictureObject); }},
        {"screen turned", [&] { world.screen() = {300, 400, 160, -2}; }},
    };
    engine::RepaintGate gate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.Step(1.0f / 60);
        gate.Drawing(world.screen());
        const engine::DrawList before = Record(world);
        world.Step(1.0f / 60);
        EXPECT_FALSE(gate.Changed(world.screen()));
        c.change();
        EXPECT_TRUE(gate.Changed(world.screen()));
        EXPECT_FALSE(Record(world) == before);
    }
    gate.Drawing(world.screen());
    text->text = std::string("Hello there");
    sprite->color = engine::Color{1, 0, 0, 1};
    EXPECT_FALSE(gate.Changed(world.screen()));
}

}  // namespace
}  // namespace quenlit::test
