/*
 * Pins down the order in which a World calls behaviour hooks and frees objects, and the exact JSON
 * text of the event log. Most tests spawn Probes that append "name:Hook" lines to one shared
 * Journal, drive the World through Step, SetActive, SetEnabled or Destroy, then take the journal
 * and compare it whole. Taking it also empties it, so a comparison covers what happened since the
 * previous take. Actions hung on a Probe's hooks change the tree in the middle of a frame or of a
 * teardown. The EventLog tests at the end use no Probe and compare rendered lines with literal
 * text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/EventLog.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "support/CaseName.h"

namespace engine {
namespace {

using Journal = std::vector<std::string>;

// "a destroys itself" -> "ADestroysItself", for readable names of table-driven cases.
using quenlit::test::CaseName;

// Notes every hook it receives as "name:Hook", and its own destruction as "name:freed",
// so a test can compare what a frame did with one vector. Tests hang actions on hooks.
class Probe : public Behaviour {
public:
    using Action = std::function<void(Probe&)>;
    // The journal is held by reference and written to even by the destructor, so it has to outlive
    // the probe and the World that owns it.
    Probe(Journal& journal, std::string name) : mJournal(journal), mName(std::move(name)) {}
    // Runs when the World releases the object rather than when Destroy is called, which lets a
    // test tell the end of an object from its freeing.
    ~Probe() override { Note("freed"); }

    // An empty action is skipped. An action runs after its hook's own line is noted, so whatever
    // it causes stands later in the journal.
    Action onAwake, onEnable, onUpdate, onDisable, onDestroy;
    int setting = 0;       // set by a test between creation and activation
    // Starts at a value that is neither the default setting nor one a test assigns: -1 means Awake
    // has not run, 0 that it ran before the test set the field.
    int seenInAwake = -1;  // what Awake found there

    void Awake() override {
        // Read before onAwake gets a chance to change it.
        seenInAwake = setting;
        Note("Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override {
        Note("OnEnable");
        if (onEnable) onEnable(*this);
    }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override {
        Note("OnDisable");
        if (onDisable) onDisable(*this);
    }
    void OnDestroy() override {
        Note("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }

private:
    void Note(const char* hook) { mJournal.push_back(mName + ":" + hook); }
    Journal& mJournal;
    std::string mName;
};

// Gives each test a fresh World and an empty journal, since the framework builds a new fixture
// object per test.
class Lifecycle : public ::testing::Test {
protected:
    // At a fixed rate a Step advances the clock by one frame of 1/60 s even when it is passed 0,
    // which is why the tests here call Step(0).
    Lifecycle() { world.SetFixedRate(60); }

    // Under an active parent, Awake and OnEnable run before this returns, so an onAwake hung on
    // the result comes too late. Tests that need one spawn under an inactive parent.
    Probe* Spawn(GameObject& parent, const std::string& name) { return parent.AddChild(name)->AddComponent<Probe>(journal, name); }
    // Swaps the contents out and leaves the member itself in place, so the references held by the
    // probes stay valid.
    Journal Take() {
        Journal j;
        j.swap(journal);
        return j;
    }

    Journal journal;  // declared first: the World's teardown still writes to it
    World world;
};

// Awake and OnEnable come with the component, Start with the first frame. Switching off and on
// again repeats OnDisable and OnEnable but neither Awake nor Start.
TEST_F(Lifecycle, HooksArriveInOrderAndStartRunsOnce) {
    Probe* a = Spawn(world.root(), "a");
    EXPECT_EQ(Take(), (Journal{"a:Awake", "a:OnEnable"}));
    world.Step(0);
    EXPECT_EQ(Take(), (Journal{"a:Start", "a:Update", "a:LateUpdate"}));
    world.Step(0);
    EXPECT_EQ(Take(), (Journal{"a:Update", "a:LateUpdate"}));

    a->SetEnabled(false);
    world.Step(0);
    EXPECT_EQ(Take(), (Journal{"a:OnDisable"}));
    a->SetEnabled(true);
    world.Step(0);
    EXPECT_EQ(Take(), (Journal{"a:OnEnable", "a:Update", "a:LateUpdate"}));

    // Both ending hooks run inside Destroy, while the memory lasts until the next Step; after that
    // Step the pointer a must not be used.
    Destroy(&a->gameObject());
    EXPECT_EQ(Take(), (Journal{"a:OnDisable", "a:OnDestroy"}));
    world.Step(0);
    EXPECT_EQ(Take(), (Journal{"a:freed"}));
}

// Start is owed from creation and is not lost by frames that pass while the behaviour is off: two
// go by here, and it still comes before the first Update.
TEST_F(Lifecycle, StartWaitsForTheFirstFrameTheBehaviourIsLive) {
    Probe* a = Spawn(world.root(), "a");
    a->SetEnabled(false);
    // Drops the lines from creating the probe and switching it off.
    Take();
    world.Step(0);
    world.Step(0);
    EXPECT_EQ(Take(), Journal{});
    a->SetEnabled(true);
    world.Step(0);
    EXPECT_EQ(Take(), (Journal{"a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
}

TEST_F(Lifecycle, InactiveRootAwakesOnActivationWithFieldsSetMeanwhile) {
    GameObject* screen = world.root().AddChild("screen");
    // Must come before the components are added; on an active object they would awake at once and
    // find setting still 0.
    screen->SetActive(false);
    Probe* own = screen->AddComponent<Probe>(journal, "screen");
    Probe* child = Spawn(*screen, "child");
    own->setting = 7;
    child->setting = 9;
    world.Step(0);
    EXPECT_EQ(Take(), Journal{}) << "nothing runs on an inactive tree";
    // The child was not switched off itself; it is inactive because its parent is.
    EXPECT_FALSE(child->gameObject().activeInHierarchy());

    screen->SetActive(true);
    // Waking goes object by object, parent first, with OnEnable straight after the same object's
    // Awake. The child's Awake therefore runs when the parent is already enabled.
    EXPECT_EQ(Take(), (Journal{"screen:Awake", "screen:OnEnable", "child:Awake", "child:OnEnable"}));
    EXPECT_EQ(own->seenInAwake, 7);
    EXPECT_EQ(child->seenInAwake, 9);
    world.Step(0);
    // Frames go phase by phase instead: both Starts, then both Updates, then both LateUpdates.
    EXPECT_EQ(Take(), (Journal{"screen:Start", "child:Start", "screen:Update", "child:Update", "screen:LateUpdate", "child:LateUpdate"}));
}

TEST_F(Lifecycle, ParentActivationTogglesOnlyChildrenThatAreActiveThemselves) {
    GameObject* panel = world.root().AddChild("panel");
    panel->AddComponent<Probe>(journal, "panel");
    Spawn(*panel, "shown");
    GameObject* hidden = panel->AddChild("hidden");
    // Switched off before it gets its probe, so that probe has not been awakened when the panel is
    // toggled later.
    hidden->SetActive(false);
    hidden->AddComponent<Probe>(journal, "hidden");
    world.Step(0);
    Take();

    panel->SetActive(false);
    EXPECT_EQ(Take(), (Journal{"panel:OnDisable", "shown:OnDisable"}));
    world.Step(0);
    EXPECT_EQ(Take(), Journal{}) << "a switched-off subtree is not updated";

    panel->SetActive(true);
    EXPECT_EQ(Take(), (Journal{"panel:OnEnable", "shown:OnEnable"}));
    // Its own flag is still off, so the panel coming back does not bring it along.
    EXPECT_FALSE(hidden->activeInHierarchy());

    hidden->SetActive(true);
    // First activation, hence an Awake here where "shown" got just OnEnable.
    EXPECT_EQ(Take(), (Journal{"hidden:Awake", "hidden:OnEnable"}));
    world.Step(0);
    // The new Start runs ahead of all the Updates, even that of "panel", which comes before
    // "hidden" in the other phases.
    EXPECT_EQ(Take(), (Journal{"hidden:Start", "panel:Update", "shown:Update", "hidden:Update", "panel:LateUpdate", "shown:LateUpdate",
                               "hidden:LateUpdate"}));
}

// Both a behaviour created during Update and one switched on then (a panel shown by
// game code) wake at once but start next frame, before their first Update.
TEST_F(Lifecycle, BehaviourAddedOrSwitchedOnDuringUpdateStartsNextFrame) {
    Probe* spawner = Spawn(world.root(), "spawner");
    GameObject* panel = world.root().AddChild("panel");
    panel->SetActive(false);
    panel->AddComponent<Probe>(journal, "panel");
    world.Step(0);
    Take();
    // Limits the action to one frame; without it the second Step would spawn another "late".
    bool done = false;
    spawner->onUpdate = [&](Probe& self) {
        if (done) return;
        done = true;
        Spawn(self.gameObject(), "late");
        panel->SetActive(true);
    };
    world.Step(0);
    // Neither newcomer gets a LateUpdate in this frame, though both are awake and enabled before
    // that phase begins.
    EXPECT_EQ(Take(), (Journal{"spawner:Update", "late:Awake", "late:OnEnable", "panel:Awake", "panel:OnEnable", "spawner:LateUpdate"}));
    world.Step(0);
    // "late" woke first and sits under the spawner, ahead of "panel" in the tree, yet "panel"
    // leads in all three phases. That fits the order in which the probes were attached, not the
    // order of waking or of the tree.
    EXPECT_EQ(Take(), (Journal{"panel:Start", "late:Start", "spawner:Update", "panel:Update", "late:Update", "spawner:LateUpdate",
                               "panel:LateUpdate", "late:LateUpdate"}));
}

// A behaviour that turned its Update off is passed over until something turns it back on:
// that frame when the waker runs before it in the walk, the next frame when after it, and
// never while it is switched off. It has no LateUpdate, so nothing else keeps it walked.
TEST_F(Lifecycle, UpdateTurnedOffRunsAgainOnceTurnedBackOn) {
    // Writes its line in the probes' format, so one filter picks out both kinds.
    struct Sleeper : Behaviour {
        explicit Sleeper(Journal& j) : journal(j) {}
        void Update() override { journal.push_back("sleeper:Update"); }
        Journal& journal;
    };
    // The cases below depend on this creation order: early is updated before the sleeper and late
    // after it.
    Probe* early = Spawn(world.root(), "early");
    Sleeper* sleeper = world.root().AddChild("sleeper")->AddComponent<Sleeper>(journal);
    Probe* late = Spawn(world.root(), "late");
    // One-shot flags: the exchange reads and clears them together, so a waker acts in one frame
    // and stays quiet in the next.
    bool wakeFromEarly = false, wakeFromLate = false;
    early->onUpdate = [&](Probe&) {
        if (std::exchange(wakeFromEarly, false)) sleeper->SetUpdateOn(true);
    };
    late->onUpdate = [&](Probe&) {
        if (std::exchange(wakeFromLate, false)) sleeper->SetUpdateOn(true);
    };
    world.Step(0);
    // Takes the whole journal and keeps the Update lines. The colon in the suffix matters, as
    // "early:LateUpdate" ends with "Update" too.
    auto updates = [&] {
        Journal u;
        for (const std::string& e : Take())
            if (e.ends_with(":Update")) u.push_back(e);
        return u;
    };
    // Throws away the first frame, in which all three were still updating.
    updates();
    const Journal without{"early:Update", "late:Update"}, with{"early:Update", "sleeper:Update", "late:Update"};

    sleeper->SetUpdateOn(false);
    world.Step(0);
    world.Step(0);
    EXPECT_EQ(updates(), (Journal{"early:Update", "late:Update", "early:Update", "late:Update"}));
    // The walk has not reached the sleeper when early wakes it, so it is updated in this same
    // frame.
    wakeFromEarly = true;
    world.Step(0);
    EXPECT_EQ(updates(), with);

    sleeper->SetUpdateOn(false);
    // The walk has passed the sleeper by the time late wakes it, so this frame goes without and
    // the following one has it.
    wakeFromLate = true;
    world.Step(0);
    EXPECT_EQ(updates(), without);
    world.Step(0);
    EXPECT_EQ(updates(), with);

    sleeper->SetUpdateOn(false);
    sleeper->gameObject().SetActive(false);
    // Turning Update on while the object is inactive is remembered but has no effect yet; the
    // SetActive(true) further down is enough to let it run.
    sleeper->SetUpdateOn(true);
    world.Step(0);
    EXPECT_EQ(updates(), without);
    sleeper->gameObject().SetActive(true);
    world.Step(0);
    EXPECT_EQ(updates(), with);
}

// Posting queues the work. It runs inside Step, before the Starts and Updates of that frame.
TEST_F(Lifecycle, PostedWorkRunsAtTheStartOfTheNextFrame) {
    Spawn(world.root(), "a");
    Take();
    // Posts from another thread. The journal is still touched by the test's thread alone, because
    // the posted function runs in Step.
    std::thread plugin([&] {
        world.Post([&] {
            journal.push_back("posted");
            // Work posted by posted work waits one more frame, so a job that posts itself again
            // cannot keep a frame from ending.
            world.Post([&] { journal.push_back("posted from posted"); });
        });
    });
    // Joined before the journal is read, so the empty result means the work is queued and not
    // merely that the thread was slow.
    plugin.join();
    EXPECT_EQ(Take(), Journal{});
    world.Step(0);
    EXPECT_EQ(Take(), (Journal{"posted", "a:Start", "a:Update", "a:LateUpdate"}));
    world.Step(0);
    EXPECT_EQ(Take(), (Journal{"posted from posted", "a:Update", "a:LateUpdate"}));
}

TEST_F(Lifecycle, EachWorldIsCurrentInsideItsOwnHooksAndKeepsItsOwnSingletons) {
    // Serves as the type that Local is asked for; the initial 0 shows a World that got its own
    // copy.
    struct Hub {
        int value = 0;
    };
    World other("other");
    std::vector<std::string> seen;
    // Records which World the hook sees as current. The fixture's World goes by the name "device".
    auto note = [&seen](Probe&) { seen.push_back(World::Current().name()); };
    {
        // Created and stepped while the other device is current, as a test driving two does.
        World::Scope scope(other);
        Probe* p = world.root().AddChild("a")->AddComponent<Probe>(journal, "a");
        p->onUpdate = note;
        p->onDisable = note;
        GameObject* b = world.root().AddChild("b");
        b->SetActive(false);
        b->AddComponent<Probe>(journal, "b")->onAwake = note;
        // Covers three ways into a hook: Awake through SetActive, then Update through Step, then
        // OnDisable through SetEnabled. Each must switch to the World that owns the object and not
        // use the one in scope.
        b->SetActive(true);
        world.Step(0);
        p->SetEnabled(false);
        EXPECT_EQ(&World::Current(), &other) << "a Step restores the World that was current";
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"device", "device", "device"}));

    // An instance is found by its type within one World, so the same lookup in the other gives
    // null.
    world.RegisterInstance(&seen);
    EXPECT_EQ(world.Instance<std::vector<std::string>>(), &seen);
    EXPECT_EQ(other.Instance<std::vector<std::string>>(), nullptr);
    world.Local<Hub>().value = 3;
    // Asking is enough to get a Hub with its default value, and the line after shows that asking
    // again returns the same one.
    EXPECT_EQ(other.Local<Hub>().value, 0);
    EXPECT_EQ(world.Local<Hub>().value, 3);
}

// Destroying during Update: what the frame does, what it frees and when, for the actor
// and the target in different positions of the update order.
struct DestroyCase {
    // Becomes the test's name through CaseName and labels its failures.
    const char* what;
    const char* actor;   // under "holder"
    const char* target;  // path from the root
    Journal hooks;       // the frame's journal, frees left out
    // Compared in sorted order, so the sequence of frees among themselves is left open.
    Journal freed;       // sorted
    // Names still under "holder" in child order; empty when the holder itself was destroyed.
    std::vector<std::string> survivors;
};

// Adds the case parameter to the fixture, so each case runs in a World of its own.
class DestroyDuringUpdate : public Lifecycle, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyDuringUpdate, EndsTheTargetOnceAndFreesItAtTheEndOfTheFrame) {
    const DestroyCase& c = GetParam();
    GameObject* holder = world.root().AddChild("holder");
    for (const char* name : {"a", "b", "c"}) Spawn(*holder, name);
    world.Step(0);
    Take();

    std::size_t siblingsBefore = 0, siblingsAfter = 0;
    bool done = false;
    // Runs its body once. A surviving actor is updated again in the last Step, when Find would
    // give null and target->parent() would go through it.
    holder->Find(c.actor)->GetComponent<Probe>()->onUpdate = [&](Probe& self) {
        if (done) return;
        done = true;
        GameObject* target = world.Find(c.target);
        // Taken before the Destroy, since the target is detached by it. In the last case this is
        // the root.
        GameObject* parent = target->parent();
        siblingsBefore = parent->childCount();
        Destroy(target);
        Destroy(target);  // a second request in the same frame is harmless
        // Reading the parent, and below the actor itself, is valid here because frees wait for the
        // end of the frame.
        siblingsAfter = parent->childCount();
        EXPECT_EQ(world.Find(c.target), nullptr) << "detached at once";
        EXPECT_EQ(self.gameObject().name(), c.actor) << "the actor is still readable";
    };
    world.Step(0);

    Journal frame = Take();
    // Splits the frame at its first free. A hook that ran after one would land in the second part
    // and break that comparison; with no free at all the second part is empty.
    auto firstFree = std::find_if(frame.begin(), frame.end(), [](const std::string& s) { return s.ends_with(":freed"); });
    Journal hooks(frame.begin(), firstFree), freed(firstFree, frame.end());
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(hooks, c.hooks) << c.what;
    EXPECT_EQ(freed, c.freed) << c.what << ": frees come last, after every hook of the frame";
    // Destroying "holder/a" takes the count from 3 to 2, destroying "holder" takes the root's from
    // 1 to 0.
    EXPECT_EQ(siblingsAfter, siblingsBefore - 1) << c.what << ": child indices shrink at once";

    std::vector<std::string> survivors;
    // Find gives null once the holder is gone, which leaves the list empty as that case expects.
    if (GameObject* h = world.Find("holder"))
        for (std::size_t i = 0; i < h->childCount(); ++i) survivors.push_back(h->GetChild(i)->name());
    EXPECT_EQ(survivors, c.survivors) << c.what;

    world.Step(0);
    for (const std::string& line : Take()) {
        // "b:Update" gives "b", which is then compared as "b:freed" with the freed names, so a
        // single line from an ended object fails.
        std::string who = line.substr(0, line.find(':'));
        for (const std::string& gone : c.freed) EXPECT_NE(who + ":freed", gone) << c.what << ": an ended object ran " << line;
    }
}

// An object ended before its turn gets no Update, and one ended after it still loses its
// LateUpdate. Destroying the parent ends the children last to first, c, b, a, with OnDisable
// directly followed by OnDestroy for each, and leaves no LateUpdate to run.
INSTANTIATE_TEST_SUITE_P(
    Lifecycle, DestroyDuringUpdate,
    ::testing::Values(
        DestroyCase{"a destroys itself",
                    "a",
                    "holder/a",
                    {"a:Update", "a:OnDisable", "a:OnDestroy", "b:Update", "c:Update", "b:LateUpdate", "c:LateUpdate"},
                    {"a:freed"},
                    {"b", "c"}},
        DestroyCase{"a destroys c before c's turn",
                    "a",
                    "holder/c",
                    {"a:Update", "c:OnDisable", "c:OnDestroy", "b:Update", "a:LateUpdate", "b:LateUpdate"},
                    {"c:freed"},
                    {"a", "b"}},
        DestroyCase{"c destroys a after a's turn",
                    "c",
                    "holder/a",
                    {"a:Update", "b:Update", "c:Update", "a:OnDisable", "a:OnDestroy", "b:LateUpdate", "c:LateUpdate"},
                    {"a:freed"},
                    {"b", "c"}},
        DestroyCase{"b destroys its own parent",
                    "b",
                    "holder",
                    {"a:Update", "b:Update", "c:OnDisable", "c:OnDestroy", "b:OnDisable", "b:OnDestroy", "a:OnDisable", "a:OnDestroy"},
                    {"a:freed", "b:freed", "c:freed"},
                    {}}),
    [](const ::testing::TestParamInfo<DestroyCase>& test) { return CaseName(test.param.what); });

// The singleton pattern: a duplicate destroys its own object in Awake. Activating the
// tree it sits in must still wake every sibling.
TEST_F(Lifecycle, ObjectDestroyedWhileItsTreeActivatesDoesNotKeepSiblingsAsleep) {
    struct Case {
        const char* what;
        const char* destroyer;
        const char* victim;
        Journal expected;
    };
    // In the first case "a" is destroyed before it was enabled, so it gets OnDestroy without
    // OnDisable. In the second it was already enabled and gets both, between the Awake and the
    // OnEnable of "b".
    const std::vector<Case> cases = {
        {"first child destroys itself", "a", "a", {"a:Awake", "a:OnDestroy", "b:Awake", "b:OnEnable", "c:Awake", "c:OnEnable"}},
        {"second child destroys the first",
         "b",
         "a",
         {"a:Awake", "a:OnEnable", "b:Awake", "a:OnDisable", "a:OnDestroy", "b:OnEnable", "c:Awake", "c:OnEnable"}},
    };
    for (const Case& c : cases) {
        GameObject* screen = world.root().AddChild("screen");
        screen->SetActive(false);
        for (const char* name : {"a", "b", "c"}) Spawn(*screen, name);
        // Hung while the screen is inactive, so Awake is still to come when the action is in
        // place.
        screen->Find(c.destroyer)->GetComponent<Probe>()->onAwake = [screen, victim = std::string(c.victim)](Probe&) {
            Destroy(screen->Find(victim));
        };
        screen->SetActive(true);
        EXPECT_EQ(Take(), c.expected) << c.what;
        // Clears the tree before the next case, which adds another object called "screen"; the
        // Step frees it and the Take drops its lines.
        Destroy(screen);
        world.Step(0);
        Take();
    }
}

// A controller whose OnDestroy removes the pieces it spawned beside it, while their
// common parent (or the whole World) is going away: each piece ends once, none is
// skipped, and the frees come after every hook.
TEST_F(Lifecycle, OnDestroyRemovingSiblingsWhileTheirParentGoesAwayEndsEachOnce) {
    // The order of spawning is the point: children end last to first, so the controller goes first
    // and finds both sides still attached.
    auto build = [this](GameObject& parent) {
        Spawn(parent, "sideA");
        Spawn(parent, "sideB");
        Spawn(parent, "controller")->onDestroy = [](Probe& self) {
            GameObject* board = self.gameObject().parent();
            Destroy(board->Find("sideA"));
            Destroy(board->Find("sideB"));
        };
    };
    // Fixes the controller's two lines at the front and sorts the rest, so the order in which the
    // sides end is left open while a missing or doubled line still fails.
    auto check = [](Journal got, const char* what) {
        // Guards the begin() + 2 below, which would run past the end of a shorter journal.
        ASSERT_GE(got.size(), 2u) << what;
        EXPECT_EQ(Journal(got.begin(), got.begin() + 2), (Journal{"controller:OnDisable", "controller:OnDestroy"})) << what;
        auto firstFree = std::find_if(got.begin(), got.end(), [](const std::string& s) { return s.ends_with(":freed"); });
        Journal hooks(got.begin(), firstFree), freed(firstFree, got.end());
        std::sort(hooks.begin(), hooks.end());
        std::sort(freed.begin(), freed.end());
        EXPECT_EQ(hooks, (Journal{"controller:OnDestroy", "controller:OnDisable", "sideA:OnDestroy", "sideA:OnDisable", "sideB:OnDestroy",
                                  "sideB:OnDisable"}))
            << what;
        EXPECT_EQ(freed, (Journal{"controller:freed", "sideA:freed", "sideB:freed"})) << what;
    };

    GameObject* board = world.root().AddChild("board");
    build(*board);
    Take();
    Destroy(board);
    world.Step(0);
    check(Take(), "board destroyed during play");

    {
        // Closed by the end of the block, with no Step after it, so its destructor has to run the
        // hooks and the frees itself. They go to the fixture's journal, which outlives it.
        World closing("closing");
        build(closing.root());
        Take();
    }
    check(Take(), "World closed");
}

// Hooks that destroy their own object again while it is being ended.
enum class Trigger { Hide, Destroy };
// One way of starting the end of an object, and the hook that then calls Destroy on it again.
struct ReentrantCase {
    const char* what;
    Trigger trigger;
    bool fromOnDestroy;  // else from OnDisable
};

class ReentrantDestroy : public Lifecycle, public ::testing::WithParamInterface<ReentrantCase> {};

// A second Destroy arriving from inside an ending hook must add no second OnDisable or OnDestroy
// and must not take another child off the root.
TEST_P(ReentrantDestroy, EndsTheObjectOnceAndDetachesItOnce) {
    const ReentrantCase& c = GetParam();
    Probe* toast = Spawn(world.root(), "toast");
    int calls = 0;
    Probe::Action again = [&calls](Probe& self) {
        if (++calls == 1) Destroy(&self.gameObject());  // once, so a fault fails instead of recursing forever
    };
    (c.fromOnDestroy ? toast->onDestroy : toast->onDisable) = again;
    Take();

    if (c.trigger == Trigger::Hide)
        toast->gameObject().SetActive(false);
    else
        Destroy(&toast->gameObject());
    // The hidden case yields the same two lines, since the Destroy made inside OnDisable carries
    // on to OnDestroy before SetActive returns.
    EXPECT_EQ(Take(), (Journal{"toast:OnDisable", "toast:OnDestroy"})) << c.what;
    EXPECT_EQ(world.root().childCount(), 0u) << c.what;
    world.Step(0);
    EXPECT_EQ(Take(), Journal{"toast:freed"}) << c.what;
}

// Hiding is not paired with OnDestroy, because hiding alone stops at OnDisable and the action
// would not run.
INSTANTIATE_TEST_SUITE_P(Lifecycle, ReentrantDestroy,
                         ::testing::Values(ReentrantCase{"hidden; OnDisable destroys it", Trigger::Hide, false},
                                           ReentrantCase{"destroyed; OnDisable destroys it again", Trigger::Destroy, false},
                                           ReentrantCase{"destroyed; OnDestroy destroys it again", Trigger::Destroy, true}),
                         [](const ::testing::TestParamInfo<ReentrantCase>& test) { return CaseName(test.param.what); });

// The harness's journal lines.
TEST(EventLog, ToJsonEscapesTextAndKeepsFieldOrder) {
    struct Case {
        // A std::string, so that a text can hold a NUL: "nul\0inside" is built with its length, 3
        // + 1 + 6 = 10.
        std::string text;
        const char* json;
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"", ""},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\dir", "C:\\\\dir"},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"tab\there", "tab\\there"},
        {"\x01\x1f", "\\u0001\\u001f"},
        {std::string("nul\0inside", 10), "nul\\u0000inside"},
        {"<m><_i>7</_i></m>", "<m><_i>7</_i></m>"},
        {"Grüße", "Grüße"},
        // Malformed bytes from a peer: each reads as U+FFFD, so the line stays valid UTF-8.
        {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
        {"cut short \xC3", "cut short \xEF\xBF\xBD"},
        {"\xC0\xAF overlong", "\xEF\xBF\xBD\xEF\xBF\xBD overlong"},
        {"\xED\xA0\x80 surrogate", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD surrogate"},
        {"\x80\xBF stray", "\xEF\xBF\xBD\xEF\xBF\xBD stray"},
    };
    for (const Case& c : cases) {
        LogEvent e{0, "recv", {{"text", c.text}}};
        // Compares the whole line, which also fixes that a time of 0 reads "0.0".
        EXPECT_EQ(e.ToJson(), std::string("{\"t\":0.0,\"ev\":\"recv\",\"text\":\"") + c.json + "\"}") << c.json;
    }

    // The keys are deliberately out of alphabetical order. The event name and keys are escaped
    // like values, and 1 << 40 needs more than 32 bits.
    LogEvent e{0.5, "odd \"name\"", {{"z", 1}, {"a", true}, {"m", 2.5}, {"key\n", "v"}, {"b", false}, {"big", std::int64_t{1} << 40}}};
    EXPECT_EQ(e.ToJson(),
              "{\"t\":0.5,\"ev\":\"odd \\\"name\\\"\",\"z\":1,\"a\":true,\"m\":2.5,\"key\\n\":\"v\",\"b\":false,"
              "\"big\":1099511627776}");
}

TEST(EventLog, ALongTextIsWrittenCutAtACharacterWithTheBytesLeftOut) {
    const std::size_t max = LogEvent::MAX_TEXT_BYTES;
    auto json = [](const std::string& text) { return LogEvent{0, "recv", {{"text", text}}}.ToJson(); };
    auto inside = [](const std::string& text) { return std::string("{\"t\":0.0,\"ev\":\"recv\",\"text\":\"") + text + "\"}"; };
    // The limit is inclusive: max bytes stay whole, and one more is cut back to max with a note of
    // 1 byte.
    EXPECT_EQ(json(std::string(max, 'x')), inside(std::string(max, 'x')));
    EXPECT_EQ(json(std::string(max + 1, 'x')), inside(std::string(max, 'x') + "[... 1 bytes cut]"));
    // The limit falls inside a two-byte character: the whole character goes.
    std::string accents = "a";
    // Makes 1 + 2 * 5000 = 10001 bytes, which has to exceed the limit for the cut to happen.
    for (int i = 0; i < 5000; ++i) accents += "é";
    std::string kept = "a";
    // One byte for "a" and two for each accent: were the limit 10, (10 - 1) / 2 = 4 accents would
    // fit and 9 bytes be kept.
    for (std::size_t i = 0; i < (max - 1) / 2; ++i) kept += "é";
    std::string cut = kept + "[... " + std::to_string(accents.size() - kept.size()) + " bytes cut]";
    EXPECT_EQ(json(accents), inside(cut));
    // What the harness holds is what the line shows.
    LogEvent held = Kept(LogEvent{0, "recv", {{"text", accents}, {"from", "peer"}, {"n", 3}}});
    // Kept applies the same cut to the stored value; short texts and numbers come through
    // unchanged, the 3 as a 64-bit integer.
    EXPECT_EQ(std::get<std::string>(held.fields[0].value), cut);
    EXPECT_EQ(std::get<std::string>(held.fields[1].value), "peer");
    EXPECT_EQ(std::get<std::int64_t>(held.fields[2].value), 3);
}

TEST(EventLog, TimesReadAsTheFixedClockShowsThem) {
    World world;
    world.SetFixedRate(60);
    std::vector<std::string> lines;
    world.log().AddSink([&lines](const LogEvent& e) { lines.push_back(e.ToJson()); });
    // Seconds are frames / 60, so 15 reads 0.25 and 216000 reads 3600.0, with one decimal kept on
    // whole seconds. Frames must rise, as the loop steps on from the previous row.
    const std::vector<std::pair<int, const char*>> frames = {{15, "0.25"}, {30, "0.5"}, {60, "1.0"}, {90, "1.5"}, {216000, "3600.0"}};
    for (auto [frame, text] : frames) {
        while (world.frameCount() < frame) world.Step(0);
        // Drops whatever the sink received during the steps, so the one line counted below is the
        // event logged next.
        lines.clear();
        world.Log("side", {{"id", 12}, {"player", 1}});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], std::string("{\"t\":") + text + ",\"ev\":\"side\",\"id\":12,\"player\":1}") << "frame " << frame;
    }
}

}  // namespace
}  // namespace engine
