/*
 * Checks the small visual helpers: fireworks, the object pooler, delayed switching off, and the
 * spin, swing and glide movements. Most tests run in a bare world stepped at 60 frames a second,
 * so a time in seconds times 60 gives the frame to look at. There a spawner builds its bursts from
 * a prefab whose probe counts them into the fixture, while its pool shows which are alive. The
 * last tests play whole games in the real scene to see when the show starts and ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ParticleBurst.h"
#include "engine/World.h"
#include "support/GameFixture.h"
#include "ui/GameUI.h"
#include "util/Deactivation.h"
#include "util/FireworkSpawner.h"
#include "util/ObjectPooler.h"
#include "util/Rotate.h"
#include "util/Swinging.h"
#include "util/UpDownAnim.h"

namespace quenlit::test {
namespace {

using engine::GameObject;

// Counts the bursts a show fires: every switch-on after the one at creation.
struct BurstProbe : engine::Component {
    // Points at the fixture's counter, which the probe does not own.
    int* fired = nullptr;
    bool created = false;
    // The first call belongs to creation and only sets the flag. The pointer is assigned after
    // AddComponent returns, so it must not be needed that early.
    void OnEnable() override {
        if (created) ++*fired;
        created = true;
    }
};

int Active(const std::vector<GameObject*>& v) {
    return static_cast<int>(std::count_if(v.begin(), v.end(), [](GameObject* go) { return go->activeSelf(); }));
}

class EffectsTest : public ::testing::Test {
protected:
    EffectsTest() : scope(world) {
        world.SetFixedRate(60);
        stage = world.root().AddChild("Stage");
    }
    // Steps the world and then starts a new input frame, so that input from one frame is not seen
    // again in the next.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(1.0f / 60);
            world.input().NewFrame();
        }
    }
    // Makes a spawner with its own firework prefab. The prefab's function captures the fixture, so
    // the bursts may be built later, while the show runs.
    FireworkSpawner* MakeSpawner() {
        auto* f = stage->AddChild("Fireworks")->AddComponent<FireworkSpawner>();
        f->firework = engine::Prefab("Firework", [this](GameObject& go) {
            go.AddComponent<engine::ParticleBurst>();
            go.AddComponent<Deactivation>();
            go.AddComponent<BurstProbe>()->fired = &fired;
        });
        return f;
    }
    engine::World world{"effects"};
    // Declared after the world it is built from, so it also ends before that world is destroyed.
    engine::World::Scope scope;
    GameObject* stage = nullptr;
    int fired = 0;
};

TEST_F(EffectsTest, ATimedShowFiresABurstEveryStepThenClearsItsPool) {
    FireworkSpawner* f = MakeSpawner();
    f->StartFirework(3);
    EXPECT_TRUE(f->running());
    Frames(179);  // to just before the end
    // Bursts come every 0.2 s or 12 frames: at 0, 0.2 and so on up to 2.8 s, which makes 15. The
    // one due at 3 s falls on the end of the show.
    EXPECT_EQ(fired, 15);
    EXPECT_GT(Active(f->pool()), 0);
    Frames(1);
    EXPECT_FALSE(f->running());
    EXPECT_TRUE(f->pool().empty());
    EXPECT_EQ(f->gameObject().childCount(), 0u) << "visible bursts go with the pool";
}

TEST_F(EffectsTest, StoppingEndsTheShowAtItsNextStepWithItsBursts) {
    FireworkSpawner* f = MakeSpawner();
    f->StartFirework();
    Frames(30);
    ASSERT_GT(Active(f->pool()), 0);
    f->StopFirework();
    // The show counts as stopped at once, but its bursts stay until the next step clears them.
    EXPECT_FALSE(f->running());
    // 12 frames are one whole step of 0.2 s, so the clearing step has come round whatever the
    // phase: stopped at frame 30, it is due at frame 36.
    Frames(12);
    EXPECT_TRUE(f->pool().empty());
    EXPECT_EQ(f->gameObject().childCount(), 0u);
    int before = fired;
    // A show still running would fire about five more bursts in this second.
    Frames(60);
    EXPECT_EQ(fired, before);
}

TEST_F(EffectsTest, BurstsAreReusedAndTakeTheTablesColoursAroundTheCentre) {
    FireworkSpawner* f = MakeSpawner();
    // With this centre and spread, x must lie from 3 to 17 and y from -8 to -2. The negative
    // spread in z has to count as none, leaving z at exactly 0.
    f->position = {10, -5, 0};
    f->dispersion = {7, 3, -1};  // no spread in depth
    f->StartFirework();
    std::size_t largestPool = 0;
    for (int frame = 1; frame < 300; ++frame) {  // bursts at 0, 0.2, ... 4.8 s
        Frames(1);
        largestPool = std::max(largestPool, f->pool().size());
        for (GameObject* go : f->pool()) {
            if (!go->activeSelf()) continue;
            engine::Vec3 p = go->WorldPosition();
            ASSERT_LE(std::fabs(p.x - 10), 7.0f);
            ASSERT_LE(std::fabs(p.y + 5), 3.0f);
            ASSERT_EQ(p.z, 0);
            const auto& keys = go->GetComponent<engine::ParticleBurst>()->colorOverLifetime.keys;
            ASSERT_EQ(keys.size(), 2u);
            bool inTable = false;
            for (int i = 0; i < 8; ++i) {
                FireworkSpawner::ColorPair pair = FireworkSpawner::Pair(i);
                // Both ends of the fade must come from the same pair and in its order; a mix of
                // two pairs does not count.
                inTable = inTable || (keys[0].color == pair.a && keys[1].color == pair.b);
            }
            ASSERT_TRUE(inTable);
            ASSERT_EQ(keys[0].color.a, 1);
            ASSERT_EQ(keys[1].color.a, 1);
        }
    }
    EXPECT_EQ(fired, 25);
    // A burst lasts 1 s and a new one starts every 0.2 s: the pool settles at six.
    EXPECT_LE(largestPool, 6u);
    EXPECT_EQ(FireworkSpawner::Pair(2).a, (engine::Color{86 / 255.0f, 239 / 255.0f, 253 / 255.0f, 1}));
    EXPECT_EQ(FireworkSpawner::Pair(2).b, (engine::Color{195 / 255.0f, 0, 0, 1}));
}

TEST_F(EffectsTest, AShowWhoseObjectIsSwitchedOffEndsWithIt) {
    FireworkSpawner* f = MakeSpawner();
    f->StartFirework();
    Frames(20);
    // No frame is run after this: unlike StopFirework, switching the object off must empty the
    // pool immediately.
    f->gameObject().SetActive(false);
    EXPECT_FALSE(f->running());
    EXPECT_TRUE(f->pool().empty());
}

TEST_F(EffectsTest, TheObjectPoolerHandsOutInactiveObjectsAndGrowsOnlyWhenAllowed) {
    GameObject* holder = stage->AddChild("Pooler");
    holder->transform.localPosition = {3, 4, 0};
    holder->transform.localRotationZ = 30;
    // Off while the component is added, so that the prefab and the amount are set before the
    // pooler wakes. Switching it on then fills the pool with two objects.
    holder->SetActive(false);
    auto* pooler = holder->AddComponent<ObjectPooler>();
    pooler->mPooledObject = engine::Prefab("Thing", [](GameObject&) {});
    pooler->mPooledAmount = 2;
    holder->SetActive(true);
    ASSERT_EQ(ObjectPooler::Instance(), pooler);
    ASSERT_EQ(pooler->pooledObjects().size(), 2u);
    EXPECT_EQ(Active(pooler->pooledObjects()), 0);

    GameObject* a = pooler->Spawn();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->activeSelf());
    // A spawned object takes over the pooler's own position and rotation.
    EXPECT_EQ(a->WorldPosition(), (engine::Vec3{3, 4, 0}));
    EXPECT_FLOAT_EQ(a->WorldRotationZ(), 30);
    GameObject* b = pooler->Spawn();
    EXPECT_EQ(pooler->GetPooledObject(), nullptr) << "all in use and not allowed to grow";
    EXPECT_EQ(pooler->Spawn(), nullptr);

    // Out of range or already off: nothing changes.
    for (int index : {-1, 2, 7}) pooler->DeactivateAndPutToBack(index);
    EXPECT_EQ(pooler->pooledObjects(), (std::vector<GameObject*>{a, b}));
    // The object goes to the back of the list as it is switched off, so {a, b} becomes {b, a} and
    // a now has index 1.
    pooler->DeactivateAndPutToBack(0);
    EXPECT_EQ(pooler->pooledObjects(), (std::vector<GameObject*>{b, a}));
    EXPECT_FALSE(a->activeSelf());
    pooler->DeactivateAndPutToBack(1);  // a again: off already
    EXPECT_EQ(pooler->pooledObjects(), (std::vector<GameObject*>{b, a}));

    // Puts a back in use, so both objects are taken and the next request can only be met by
    // growing the pool.
    pooler->Spawn();
    pooler->mWillGrow = true;
    GameObject* c = pooler->GetPooledObject();
    ASSERT_NE(c, nullptr);
    // GetPooledObject leaves the switching on to its caller, whereas Spawn does it itself.
    EXPECT_FALSE(c->activeSelf());
    EXPECT_EQ(pooler->pooledObjects().size(), 3u);
}

TEST_F(EffectsTest, DeactivationSwitchesItsObjectOffAfterTheDelay) {
    GameObject* go = stage->AddChild("Spark");
    go->AddComponent<Deactivation>()->Deactivate(0.5f);
    // 0.5 s is 30 frames: still on after 29, off on the next.
    Frames(29);
    EXPECT_TRUE(go->activeSelf());
    Frames(1);
    EXPECT_FALSE(go->activeSelf());
}

TEST_F(EffectsTest, DecorationsSpinSwingAndGlide) {
    auto* spin = stage->AddChild("Spin")->AddComponent<Rotate>();
    auto* swing = stage->AddChild("Swing")->AddComponent<Swinging>();
    auto* glide = stage->AddChild("Glide")->AddComponent<UpDownAnim>();
    glide->up = {0, 10, 0};
    glide->down = {0, 0, 0};
    const float period = 2 * 3.14159265f / swing->speed;  // about 1.8 s

    Frames(1);
    // One frame at 650 degrees a second turns it by about -10.8 degrees.
    EXPECT_NEAR(spin->gameObject().transform.localRotationZ, -650.0f / 60, 1e-3);
    EXPECT_NEAR(swing->gameObject().transform.localRotationZ, 0, 0.5f);  // starts at angleFrom
    // The first glide leg runs from up to down.
    EXPECT_NEAR(glide->gameObject().transform.localPosition->y, 10 - 10 * 2.5f / 60, 1e-3);

    // Half a swing, less the one frame already run above.
    Frames(static_cast<int>(std::lround(period / 2 * 60)) - 1);
    EXPECT_NEAR(swing->gameObject().transform.localRotationZ, 100, 1.0f);  // the far end, -angleTo
    Frames(static_cast<int>(std::lround(period / 2 * 60)));
    EXPECT_NEAR(swing->gameObject().transform.localRotationZ, 0, 1.0f);

    // Each glide leg takes 1 / speed = 0.4 s; at 0.6 s it is halfway back up.
    auto* glide2 = stage->AddChild("Glide2")->AddComponent<UpDownAnim>();
    glide2->up = {0, 10, 0};
    // A leg of 0.4 s is 24 frames. After 23 the height is 10 - 10 * 23 / 24, about 0.4, and the
    // direction has not turned yet.
    Frames(23);
    EXPECT_FALSE(glide2->mGoingUp);
    EXPECT_LT(glide2->gameObject().transform.localPosition->y, 1);
    Frames(2);
    EXPECT_TRUE(glide2->mGoingUp);
    Frames(12);
    EXPECT_NEAR(glide2->gameObject().transform.localPosition->y, 5, 1);
}

// The show in the real scene: a won game starts it, the rematch and the menu end it.
class ResultFireworksTest : public GameFixture {
protected:
    FireworkSpawner* spawner() const { return gc->mFireworkSpawner; }
    // Clicks the sides in the given order, then runs one frame before the result is looked at.
    // Each order used here names all 12 sides of the size 2 board once, so the game is finished.
    void PlayOut(const std::vector<int>& order) {
        for (int id : order) gc->side(id)->OnClick();
        Frames(1);
    }
};

TEST_F(ResultFireworksTest, OnlyAWinStartsTheShow) {
    struct Case {
        std::vector<int> order;
        const char* result;
        bool show;
    } cases[] = {
        {{0, 1, 2, 4, 7, 8, 9, 3, 5, 6, 10, 11}, "Player 1 won!", true},
        {{7, 11, 3, 10, 8, 4, 9, 1, 0, 6, 2, 5}, "Draw!", false},
        {{1, 9, 8, 5, 10, 2, 3, 7, 4, 0, 11, 6}, "Player 2 won!", true},  // either person sharing the device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Start(2);
        PlayOut(c.order);
        ASSERT_EQ(TextAt("ResultPanel/GameResult"), c.result);
        EXPECT_EQ(spawner()->running(), c.show);
        Frames(10);
        EXPECT_EQ(Active(spawner()->pool()) > 0, c.show);
        GameUI::Instance()->Rematch();
        // 15 frames are more than one step of 0.2 s, enough for the ended show to clear its pool.
        // The next case then starts without old bursts.
        Frames(15);
        EXPECT_FALSE(spawner()->running());
        EXPECT_TRUE(spawner()->pool().empty());
    }
}

TEST_F(ResultFireworksTest, GoingBackToTheMenuEndsTheShow) {
    Start(2);
    PlayOut({0, 1, 2, 4, 7, 8, 9, 3, 5, 6, 10, 11});
    ASSERT_TRUE(spawner()->running());
    gc->Clear();
    // Leaves the same time as after a rematch for the clearing step to come round.
    Frames(15);
    EXPECT_FALSE(spawner()->running());
    EXPECT_TRUE(spawner()->pool().empty());
}

}  // namespace
}  // namespace quenlit::test
