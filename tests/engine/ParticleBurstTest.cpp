/*
 * Checks the colour blending of a particle burst, then one whole burst on a fixed clock: firing,
 * flying out, ending and firing again. The burst keeps its particles as child objects with a
 * SpriteRenderer, so the test reads its state from them.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/ParticleBurst.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"

namespace engine {
namespace {

TEST(ParticleBurstGradient, BlendsBetweenKeysAndHoldsTheEnds) {
    // At 0.25, halfway from red to green, each contributes 0.5. At 0.75 alpha blends as well, from
    // 1 to 0, giving 0.5. Times outside 0 to 1 take the nearest end key.
    ParticleBurst::Gradient g{{{0, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 1}}, {1, {0, 0, 1, 0}}}};
    struct Case {
        float t;
        Color want;
    } cases[] = {{-1, {1, 0, 0, 1}}, {0, {1, 0, 0, 1}}, {0.25f, {0.5f, 0.5f, 0, 1}}, {0.5f, {0, 1, 0, 1}},
                 {0.75f, {0, 0.5f, 0.5f, 0.5f}}, {1, {0, 0, 1, 0}}, {2, {0, 0, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Color got = g.Evaluate(c.t);
        EXPECT_FLOAT_EQ(got.r, c.want.r);
        EXPECT_FLOAT_EQ(got.g, c.want.g);
        EXPECT_FLOAT_EQ(got.b, c.want.b);
        EXPECT_FLOAT_EQ(got.a, c.want.a);
    }
}

TEST(ParticleBurst, FliesOutRecolouredOverItsLifetimeThenHidesAndFiresAgainWhenSwitchedOn) {
    World world("burst");
    World::Scope scope(world);
    world.SetFixedRate(60);
    GameObject* go = world.root().AddChild("Burst");
    // Kept inactive while the fields are set, so the burst first wakes with 12 particles and these
    // colours.
    go->SetActive(false);
    auto* burst = go->AddComponent<ParticleBurst>();
    burst->particleCount = 12;
    burst->colorOverLifetime = ParticleBurst::Gradient::Between({1, 0, 0, 1}, {0, 0, 1, 1});
    go->SetActive(true);
    ASSERT_EQ(go->childCount(), 12u);
    auto sprite = [go](std::size_t i) { return go->GetChild(i)->GetComponent<SpriteRenderer>(); };
    EXPECT_EQ(sprite(0)->shape, SpriteRenderer::Shape::Circle);
    EXPECT_EQ(sprite(0)->color, (Color{1, 0, 0, 1}));

    auto step = [&world](int n) {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60);
    };
    // 30 frames are half a second, where red and blue have each come halfway.
    step(30);
    EXPECT_NEAR(sprite(3)->color->r, 0.5f, 0.02f);
    EXPECT_NEAR(sprite(3)->color->b, 0.5f, 0.02f);
    float spread = 0;
    for (std::size_t i = 0; i < go->childCount(); ++i) {
        spread += go->GetChild(i)->transform.localPosition->Length();
        EXPECT_LT(sprite(i)->size->x, burst->startSize);
    }
    EXPECT_GT(spread / 12, 3.0f) << "particles fly out from the centre";

    // Makes 61 frames, just over one second, so the burst is past its end rather than on it.
    step(31);
    EXPECT_FALSE(burst->alive());
    for (std::size_t i = 0; i < go->childCount(); ++i) EXPECT_EQ(sprite(i)->color->a, 0);

    // Off and on again restarts the burst, with its 12 children back at the centre in the first
    // colour instead of 12 more.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_TRUE(burst->alive());
    EXPECT_EQ(go->childCount(), 12u) << "particles are reused";
    EXPECT_EQ(go->GetChild(0)->transform.localPosition, (Vec3{}));
    EXPECT_EQ(sprite(0)->color, (Color{1, 0, 0, 1}));
}

}  // namespace
}  // namespace engine
