/*
 * Checks on which frame a waiting sequence wakes, what stops it, and when its locals are
 * destroyed. Sequences are started on a Host, which owns them, and World::Step moves the clock on
 * by one frame at a time. They report through pointers to counters, flags and traces in the test's
 * body, so they must be over before that body returns. Tables of cases cover timed waits, owners
 * that are lost, and sequences that stop themselves while running.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "support/CaseName.h"

// Sequences here take everything as parameters: a lambda coroutine's captures would
// dangle once the closure, a temporary, is gone.
namespace engine {
namespace {

using quenlit::test::CaseName;

// An owner for sequences with no behaviour of its own, save for running once what a test hands it.
class Host : public Behaviour {
public:
    std::function<void()> once;  // run in the next Update, as game code starts sequences
    void Update() override {
        if (!once) return;
        // Moved out and cleared before the call, so that it runs one time only and f may itself
        // set a new one. The explicit nullptr is needed because a moved-from std::function need
        // not be empty.
        auto f = std::move(once);
        once = nullptr;
        f();
    }
};

// Lives in a sequence's frame; counts how often that frame's locals were destroyed.
class Guard {
public:
    explicit Guard(int* released) : mReleased(released) {}
    ~Guard() { ++*mReleased; }
    // A copy would count a second release for the same frame.
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    // Belongs to the test's body, while the fixture's World outlives that body. A sequence still
    // waiting at the end would write here after the counter is gone.
    int* mReleased;
};

struct Wait {
    // Tells whether amount is in seconds or in frames; Waits cuts it to an int for frames.
    enum Kind { Seconds, Frames } kind;
    double amount;
};

// Waits in turn and notes the frame each wait ended on.
Co Waits(std::vector<Wait> waits, const World* world, std::vector<std::int64_t>* woke) {
    for (const Wait& w : waits) {
        if (w.kind == Wait::Seconds)
            co_await WaitSeconds{w.amount};
        else
            co_await WaitFrames{static_cast<int>(w.amount)};
        woke->push_back(world->frameCount());
    }
}

// released and finished together tell how a sequence ended: both rise when it runs to its end,
// while one that is stopped leaves released at 1 and finished false.
Co Hold(int frames, int* released, bool* finished) {
    Guard guard(released);
    co_await WaitFrames{frames};
    *finished = true;
}

class Coroutine : public ::testing::Test {
protected:
    Coroutine() {
        // A fixed rate gives a wait in seconds one definite frame to end on, such as 15 frames for
        // 0.25 s. It also makes each Step one frame long although Frames passes 0.
        world.SetFixedRate(60);
        host = world.root().AddChild("host")->AddComponent<Host>();
    }
    // The awaitables read the clock of the current World, so start as a frame would.
    CoroutineId Run(Behaviour& owner, Co co) {
        World::Scope scope(owner.world());
        return owner.StartCoroutine(std::move(co));
    }
    CoroutineId Run(Co co) { return Run(*host, std::move(co)); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(0);
    }

    World world;
    Host* host = nullptr;
};

struct WaitCase {
    const char* what;
    // With fromUpdate this must be at least 1, since frame 0 is the state before the first step
    // and has no Update.
    int startFrame;
    std::vector<Wait> waits;
    // One frame number for each wait. The last one also sets how long the test runs, so the list
    // must not be empty.
    std::vector<std::int64_t> wokeOnFrames;
    bool fromUpdate = false;  // started inside that frame's Update, else between frames
};

class TimedWaits : public Coroutine, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(TimedWaits, WakeOnTheFrameTheWaitIsOver) {
    const WaitCase& c = GetParam();
    std::vector<std::int64_t> woke;
    if (c.fromUpdate) {
        // Stops one frame short: the step after it is frame startFrame, and the sequence starts
        // inside that frame's Update.
        Frames(c.startFrame - 1);
        host->once = [&] { host->StartCoroutine(Waits(c.waits, &world, &woke)); };
        Frames(1);
        // once is cleared when it runs, so this shows that the sequence was started in that very
        // frame.
        ASSERT_FALSE(host->once);
    } else {
        Frames(c.startFrame);
        Run(Waits(c.waits, &world, &woke));
    }
    // Runs five frames past the last expected wake, 35 frames for a wait from 59 to 89, so that a
    // slightly late wake is recorded with its frame number.
    Frames(static_cast<int>(c.wokeOnFrames.back() - c.startFrame) + 5);
    EXPECT_EQ(woke, c.wokeOnFrames) << c.what;
}

// At 60 frames a second 0.25 s is 15 frames, and 0.02 s is 1.2 frames, which wakes on the second.
// 0.1f widened to double is slightly more than 0.1, yet it must wake after 6 frames and not 7, so
// times cannot be compared exactly. The start at frame 100000 shows that the clock stays precise
// in a long run, and a wait of zero length still takes one frame.
INSTANTIATE_TEST_SUITE_P(
    Coroutine, TimedWaits,
    ::testing::Values(
        WaitCase{"a quarter second from the first frame", 0, {{Wait::Seconds, 0.25}}, {15}},
        WaitCase{"a quarter second from frame one", 1, {{Wait::Seconds, 0.25}}, {16}},
        WaitCase{"a quarter second from the first Update", 1, {{Wait::Seconds, 0.25}}, {16}, true},
        WaitCase{"a quarter second late in a long run", 100000, {{Wait::Seconds, 0.25}}, {100015}},
        WaitCase{"half a second from frame fifty nine", 59, {{Wait::Seconds, 0.5}}, {89}},
        WaitCase{"one frame of time", 0, {{Wait::Seconds, 1.0 / 60}}, {1}},
        WaitCase{"zero seconds still yields a frame", 3, {{Wait::Seconds, 0}}, {4}},
        WaitCase{"zero seconds from an Update waits for the next frame", 3, {{Wait::Seconds, 0}}, {4}, true},
        WaitCase{"a time between frames wakes on the frame after it", 0, {{Wait::Seconds, 0.02}}, {2}},
        WaitCase{"frame-length waits in a row do not drift",
                 0,
                 {{Wait::Seconds, 1.0 / 60}, {Wait::Seconds, 1.0 / 60}, {Wait::Seconds, 1.0 / 60}, {Wait::Seconds, 1.0 / 60},
                  {Wait::Seconds, 1.0 / 60}},
                 {1, 2, 3, 4, 5}},
        WaitCase{"a float delay as game code passes it",
                 0,
                 {{Wait::Seconds, static_cast<double>(0.1f)},
                  {Wait::Seconds, static_cast<double>(0.1f)},
                  {Wait::Seconds, static_cast<double>(0.1f)}},
                 {6, 12, 18}},
        WaitCase{"one frame", 5, {{Wait::Frames, 1}}, {6}},
        WaitCase{"one frame from an Update", 5, {{Wait::Frames, 1}}, {6}, true},
        WaitCase{"three frames then two", 5, {{Wait::Frames, 3}, {Wait::Frames, 2}}, {8, 10}},
        WaitCase{"zero frames still yields a frame", 5, {{Wait::Frames, 0}, {Wait::Frames, 0}}, {6, 7}}),
    [](const ::testing::TestParamInfo<WaitCase>& test) { return CaseName(test.param.what); });

Co Until(std::function<bool()> ready, const World* world, std::vector<std::int64_t>* woke) {
    co_await WaitUntil{std::move(ready)};
    woke->push_back(world->frameCount());
}

TEST_F(Coroutine, WaitUntilWakesOnTheFrameItsConditionHolds) {
    bool ready = false;
    std::vector<std::int64_t> woke;
    Run(Until([&ready] { return ready; }, &world, &woke));
    Frames(3);
    EXPECT_EQ(woke, std::vector<std::int64_t>{});
    // Set between frames 3 and 4, so frame 4 is the first that can see it.
    ready = true;
    Frames(1);
    EXPECT_EQ(woke, std::vector<std::int64_t>{4});

    // Already true: goes straight on, inside StartCoroutine.
    Run(Until([] { return true; }, &world, &woke));
    EXPECT_EQ(woke, (std::vector<std::int64_t>{4, 4}));
}

TEST_F(Coroutine, StopByIdEndsThatSequenceOnly) {
    int releasedA = 0, releasedB = 0;
    bool finishedA = false, finishedB = false;
    CoroutineId a = Run(Hold(10, &releasedA, &finishedA));
    CoroutineId b = Run(Hold(10, &releasedB, &finishedB));
    // 0 is what a refused start returns, so a sequence that did start must have another id.
    ASSERT_NE(a, 0u);
    ASSERT_NE(a, b);
    Frames(2);
    host->StopCoroutine(a);
    EXPECT_EQ(releasedA, 1) << "locals are destroyed at once";
    EXPECT_FALSE(host->IsCoroutineRunning(a));
    EXPECT_TRUE(host->IsCoroutineRunning(b));

    host->StopCoroutine(a);  // stopping again, or stopping nothing, is harmless
    host->StopCoroutine(0);
    // Twelve frames in all, past the ten that both wait for: a would have finished as well if it
    // were still there.
    Frames(10);
    EXPECT_EQ(releasedA, 1);
    EXPECT_FALSE(finishedA);
    EXPECT_TRUE(finishedB);
    EXPECT_EQ(releasedB, 1);
    EXPECT_FALSE(host->IsCoroutineRunning(b)) << "a finished sequence is not running";
}

TEST_F(Coroutine, StopAllEndsOnlyThatOwnersSequences) {
    Host* other = world.root().AddChild("other")->AddComponent<Host>();
    int mine = 0, theirs = 0;
    bool finished[3] = {};
    Run(Hold(10, &mine, &finished[0]));
    Run(Hold(10, &mine, &finished[1]));
    CoroutineId kept = Run(*other, Hold(10, &theirs, &finished[2]));
    Frames(1);
    host->StopAllCoroutines();
    // Both of the host's sequences count into mine, so 2 means that both frames are gone.
    EXPECT_EQ(mine, 2);
    EXPECT_EQ(theirs, 0);
    EXPECT_EQ(world.scheduler().Count(host), 0u);
    EXPECT_TRUE(other->IsCoroutineRunning(kept));
    Frames(10);
    EXPECT_FALSE(finished[0] || finished[1]);
    EXPECT_TRUE(finished[2]);
}

// The ways in which an owner stops being live: it or its parent is destroyed or deactivated, or
// the behaviour alone is disabled.
enum class Loss { DestroyObject, DestroyParent, DeactivateObject, DeactivateParent, DisableBehaviour };
struct LossCase {
    const char* what;
    Loss loss;
};

class OwnerLoss : public Coroutine, public ::testing::WithParamInterface<LossCase> {};

TEST_P(OwnerLoss, EndsItsSequencesAndTheirLocalsAtOnce) {
    const LossCase& c = GetParam();
    GameObject* parent = world.root().AddChild("parent");
    Host* owner = parent->AddChild("owner")->AddComponent<Host>();
    int released = 0;
    bool finished[2] = {};
    Run(*owner, Hold(5, &released, &finished[0]));
    // Both lengths run out within the frames stepped below, so either sequence would be seen to
    // finish if it had survived.
    Run(*owner, Hold(50, &released, &finished[1]));
    Frames(2);

    switch (c.loss) {
        case Loss::DestroyObject: Destroy(&owner->gameObject()); break;
        case Loss::DestroyParent: Destroy(parent); break;
        case Loss::DeactivateObject: owner->gameObject().SetActive(false); break;
        case Loss::DeactivateParent: parent->SetActive(false); break;
        case Loss::DisableBehaviour: owner->SetEnabled(false); break;
    }
    EXPECT_EQ(released, 2) << c.what;
    EXPECT_EQ(world.scheduler().Count(owner), 0u) << c.what;
    int late = 0;
    bool lateFinished = false;
    // owner can still be called after Destroy, because the object itself is freed only in the next
    // frame. A refused start gives the id 0.
    EXPECT_EQ(Run(*owner, Hold(1, &late, &lateFinished)), 0u) << c.what << ": an owner that is not live starts nothing";

    bool destroyed = c.loss == Loss::DestroyObject || c.loss == Loss::DestroyParent;
    Frames(1);  // frees a destroyed owner
    // Making the owner live again must not bring its sequences back. A destroyed owner was freed
    // in the frame just stepped, so its pointer must not be used any more.
    if (!destroyed) {
        owner->gameObject().SetActive(true);
        parent->SetActive(true);
        owner->SetEnabled(true);
    }
    Frames(60);
    EXPECT_FALSE(finished[0] || finished[1]) << c.what << ": a stopped sequence never comes back";
    EXPECT_EQ(released, 2) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Coroutine, OwnerLoss,
                         ::testing::Values(LossCase{"object destroyed", Loss::DestroyObject},
                                           LossCase{"parent destroyed", Loss::DestroyParent},
                                           LossCase{"object deactivated", Loss::DeactivateObject},
                                           LossCase{"parent deactivated", Loss::DeactivateParent},
                                           LossCase{"behaviour disabled", Loss::DisableBehaviour}),
                         [](const ::testing::TestParamInfo<LossCase>& test) { return CaseName(test.param.what); });

// A sequence that ends itself, or everything its owner runs, while it is running.
enum class SelfStop { OwnId, OwnersSequences, DestroyOwner, DeactivateOwner };
struct SelfStopCase {
    const char* what;
    SelfStop how;
    bool endsRightAfter;  // returns instead of waiting again
    int siblingEnded;     // the owner's other, suspended sequence: ended with it (1) or left running (0)
};

Co StopsItself(Host* host, SelfStop how, bool endsRightAfter, const CoroutineId* self, int* released, std::vector<std::string>* trace) {
    Guard guard(released);
    // The test learns the id only when Run returns. This wait lets it store the id before self is
    // read below.
    co_await WaitFrames{1};
    // Each of these ends the sequence whose code is running right now. Its frame cannot be
    // destroyed on the spot, as the lines below still use its parameters and locals; that has to
    // wait until it suspends or returns.
    switch (how) {
        case SelfStop::OwnId: host->StopCoroutine(*self); break;
        case SelfStop::OwnersSequences: host->StopAllCoroutines(); break;
        case SelfStop::DestroyOwner: Destroy(&host->gameObject()); break;
        case SelfStop::DeactivateOwner: host->gameObject().SetActive(false); break;
    }
    // Still running: its frame and its owner must still be there.
    trace->push_back(*released == 0 ? "ran on to its next wait" : "locals destroyed while running");
    trace->push_back(host->gameObject().name());
    // The two ways out are handled differently: here the sequence ends by itself, while at the
    // wait below it is destroyed instead of being kept for a later frame. In both cases released
    // must end at exactly 1.
    if (endsRightAfter) co_return;
    co_await WaitFrames{1};
    trace->push_back("resumed after stopping");
}

class StoppingItself : public Coroutine, public ::testing::WithParamInterface<SelfStopCase> {};

TEST_P(StoppingItself, IsDestroyedSafelyOnceItSuspendsOrEnds) {
    const SelfStopCase& c = GetParam();
    int released = 0, siblingReleased = 0;
    bool siblingFinished = false;
    std::vector<std::string> trace;
    CoroutineId self = 0;
    Run(Hold(3, &siblingReleased, &siblingFinished));  // over before the test's locals are
    self = Run(StopsItself(host, c.how, c.endsRightAfter, &self, &released, &trace));
    Frames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"ran on to its next wait", "host"})) << c.what;
    EXPECT_EQ(released, 1) << c.what;
    EXPECT_FALSE(world.scheduler().IsRunning(self)) << c.what;
    // Stopping by its own id leaves the sibling waiting; the other ways take along whatever the
    // owner runs.
    EXPECT_EQ(siblingReleased, c.siblingEnded) << c.what;
    // Takes the sibling past its wait of three frames. By then its locals are gone in every case,
    // but it has finished only where it was not stopped.
    Frames(3);
    EXPECT_EQ(trace.size(), 2u) << c.what;
    EXPECT_EQ(released, 1) << c.what;
    EXPECT_EQ(siblingReleased, 1) << c.what;
    EXPECT_EQ(siblingFinished, c.siblingEnded == 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Coroutine, StoppingItself,
                         ::testing::Values(SelfStopCase{"stops its own id", SelfStop::OwnId, false, 0},
                                           SelfStopCase{"stops its own id and returns", SelfStop::OwnId, true, 0},
                                           SelfStopCase{"stops all its owner runs", SelfStop::OwnersSequences, false, 1},
                                           SelfStopCase{"destroys its owner", SelfStop::DestroyOwner, false, 1},
                                           SelfStopCase{"destroys its owner and returns", SelfStop::DestroyOwner, true, 1},
                                           SelfStopCase{"deactivates its owner", SelfStop::DeactivateOwner, false, 1}),
                         [](const ::testing::TestParamInfo<SelfStopCase>& test) { return CaseName(test.param.what); });

// Runs up to its first wait inside StartCoroutine, so its first trace entry comes before the
// starter goes on. With stopOwner it stops itself as well as the starter, since both belong to the
// same host.
Co Inner(const World* world, bool stopOwner, Host* host, int* released, std::vector<std::string>* trace) {
    Guard guard(released);
    trace->push_back("inner begins " + std::to_string(world->frameCount()));
    if (stopOwner) host->StopAllCoroutines();
    co_await WaitFrames{1};
    trace->push_back("inner resumes " + std::to_string(world->frameCount()));
}

Co Outer(Host* host, const World* world, int inners, bool innerStopsOwner, int* released, std::vector<std::string>* trace) {
    Guard guard(released);
    co_await WaitFrames{1};
    trace->push_back("outer starts " + std::to_string(inners));
    // Enough of them that the scheduler's list grows while this one is being resumed.
    for (int i = 0; i < inners; ++i) host->StartCoroutine(Inner(world, innerStopsOwner, host, released, trace));
    trace->push_back("outer goes on");
    co_await WaitFrames{2};
    trace->push_back("outer resumes " + std::to_string(world->frameCount()));
}

TEST_F(Coroutine, SequenceStartedFromARunningOneRunsAtOnceThenWaitsItsTurn) {
    int released = 0;
    std::vector<std::string> trace;
    Run(Outer(host, &world, 40, false, &released, &trace));
    Frames(3);
    // The outer sequence wakes on frame 1 and starts all the inner ones there. They wait one
    // frame, to 2, and the outer one waits two, to 3.
    std::vector<std::string> expected = {"outer starts 40"};
    for (int i = 0; i < 40; ++i) expected.push_back("inner begins 1");
    expected.push_back("outer goes on");
    for (int i = 0; i < 40; ++i) expected.push_back("inner resumes 2");
    expected.push_back("outer resumes 3");
    EXPECT_EQ(trace, expected);
    // The 40 inner frames and the outer one, each released once.
    EXPECT_EQ(released, 41);
    EXPECT_EQ(world.scheduler().Count(host), 0u);
}

TEST_F(Coroutine, StartedSequenceMayStopTheOneThatStartedIt) {
    int released = 0;
    std::vector<std::string> trace;
    // The inner sequence stops all that the host runs while the outer one is in the middle of
    // starting it. The outer one still writes "outer goes on", then ends at its next wait, and the
    // inner one ends at its own first wait, so neither writes a resume.
    Run(Outer(host, &world, 1, true, &released, &trace));
    Frames(4);
    EXPECT_EQ(trace, (std::vector<std::string>{"outer starts 1", "inner begins 1", "outer goes on"}));
    EXPECT_EQ(released, 2);
    EXPECT_EQ(world.scheduler().Count(host), 0u);
}

// Several devices in one process: a sequence belongs to its owner's World and must
// wait on that World's clock even when it is started while another World is current
// (a simulated link handing over a peer's move from the other device's frame).
TEST_F(Coroutine, SequenceWaitsOnItsOwnersWorldClock) {
    World peer("peer");
    peer.SetFixedRate(60);
    // Puts the peer 100 frames ahead. A wait reckoned on its clock would aim for frame 101 and not
    // wake within the 20 frames stepped below.
    for (int i = 0; i < 100; ++i) peer.Step(0);
    std::vector<std::int64_t> woke;
    {
        World::Scope scope(peer);
        // Calls StartCoroutine directly, because Run would make the owner's world current and hide
        // the difference.
        host->StartCoroutine(Waits({{Wait::Frames, 1}, {Wait::Seconds, 0.25}}, &world, &woke));
    }
    Frames(20);
    // One frame, then 0.25 s or 15 frames counted from there: 1 and 16.
    EXPECT_EQ(woke, (std::vector<std::int64_t>{1, 16}));
}

}  // namespace
}  // namespace engine
