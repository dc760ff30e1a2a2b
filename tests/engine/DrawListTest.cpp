#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/DrawList.h"
#include "engine/PixelImage.h"
#include "engine/SceneRenderer.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"

namespace engine {
namespace {

TEST(DrawList, AnUnchangedSceneRecordsTheSameFrameAndAnyVisibleChangeDiffers) {
    World world;
    World::Scope scope(world);
    world.screen() = {400, 300, 160, -2};
    GameObject* cam = world.root().AddChild("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->orthographicSize = 10;
    auto* sprite = world.root().AddChild("Dot")->AddComponent<SpriteRenderer>();
    auto frame = [&] {
        DrawList d;
        RenderScene(world, d);
        return d;
    };
    DrawList first = frame();
    EXPECT_EQ(first.size(), 2u);  // clear + sprite
    EXPECT_TRUE(frame() == first);
    sprite->color = Color{1, 0, 0, 1};
    EXPECT_FALSE(frame() == first);
    DrawList red = frame();
    sprite->gameObject().transform.localPosition = Vec3{0.5f, 0, 0};
    EXPECT_FALSE(frame() == red);
    // Replaying records the same list again.
    DrawList copy;
    red.Replay(copy);
    EXPECT_TRUE(copy == red);
}

// A picture's hash is kept between frames; a pixel written after it was drawn must still
// tell the next frame apart, or the screen would keep the old picture.
TEST(DrawList, APictureChangedAfterItWasDrawnRecordsADifferentFrame) {
    PixelImage picture(4, 4);
    auto record = [&] {
        DrawList d;
        d.DrawPixels({0, 0, 8, 8}, picture, Color{1, 1, 1, 1});
        return d;
    };
    DrawList before = record();
    EXPECT_TRUE(record() == before);
    picture.SetPixel(2, 1, Color{1, 0, 0, 1});
    EXPECT_FALSE(record() == before);
    DrawList red = record();
    picture.rgba[0] = 9;  // written directly, then told
    picture.Changed();
    EXPECT_FALSE(record() == red);
}

}  // namespace
}  // namespace engine
