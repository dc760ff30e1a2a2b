#include "engine/World.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/Behaviour.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Collider.h"
#include "engine/UiSystem.h"
#include "engine/PercentEscape.h"
#include "engine/Selectable.h"
#include "engine/Widgets.h"

namespace engine {

namespace {
World* gCurrent = nullptr;

std::vector<GameObject*> ChildrenOf(const GameObject& go) {
    std::vector<GameObject*> out;
    out.reserve(go.childCount());
    for (std::size_t i = 0; i < go.childCount(); ++i) out.push_back(go.GetChild(i));
    return out;
}
}

World::World(std::string name)
    : mName(std::move(name)),
      mRoot(std::make_unique<GameObject>(*this, "")),
      mPlatform(std::make_unique<Platform>()),
      mUi(std::make_unique<UiSystem>()) {}

namespace {
// The fields as the form body carries them ("a=Quenlit&m=Hello%20there"): in order, and
// unambiguous whatever the values hold. Letters, digits and -._~ stay, as curl keeps them.
std::string FormText(const WebRequest::Fields& fields) {
    std::string out;
    auto encode = [&out](const std::string& s) { AppendPercentEscaped(out, s, [](unsigned char c, std::size_t) { return !IsUrlUnreserved(c); }); };
    for (const auto& [k, v] : fields) {
        if (!out.empty()) out += '&';
        encode(k);
        out += '=';
        encode(v);
    }
    return out;
}
}  // namespace

WebClient& World::web() {
    if (!mWeb) {
        mWeb = std::make_unique<WebClient>();
        // The harness log shows every request as it leaves and as it completes.
        mWeb->onStart = [this](const WebRequest& r) {
            if (!mLog.enabled()) return;
            Log("http", {{"method", r.method()}, {"url", r.url()}, {"fields", FormText(r.fields())}});
        };
        mWeb->onDone = [this](const WebRequest& r) { Log("http-done", {{"url", r.url()}, {"ok", r.error().empty()}, {"error", r.error()}}); };
    }
    return *mWeb;
}

World::~World() {
    Scope scope(*this);
    // Lifecycle ends while everything still exists; then free children first.
    if (mRoot) {
        std::vector<GameObject*> children = ChildrenOf(*mRoot);
        for (std::size_t i = children.size(); i-- > 0;) DestroyNow(*children[i]);
    }
    mScheduler.Clear();
    mGraveyard.clear();
    mRoot.reset();
    // Per-World objects (a transport and its threads) go while the post queue still
    // exists, so nothing they stop can post into freed memory. Each is taken out of its
    // slot before it ends, so an end that reaches another local finds the list whole.
    for (std::size_t i = mLocals.size(); i-- > 0;) std::shared_ptr<void> gone = std::move(mLocals[i]);
    mLocals.clear();
}

std::size_t World::NextInstanceSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

World& World::Current() { return *gCurrent; }
World* World::CurrentOrNull() { return gCurrent; }

World::Scope::Scope(World& w) : mPrevious(gCurrent) { gCurrent = &w; }
World::Scope::~Scope() { gCurrent = mPrevious; }

void World::Register(Component& c) {
    if (!c.WantsUpdate()) return;
    c.mSlot = static_cast<std::uint32_t>(mBehaviours.size());
    mBehaviours.push_back(&c);
    if (mBehaviours.size() > mBusy.size() * 64) mBusy.push_back(0);
}

void World::Refresh(GameObject& go) {
    if (go.mDestroyed) return;
    // Index loop: an OnEnable may add components as we go.
    for (std::size_t i = 0; i < go.mComponents.size(); ++i) Refresh(*go.mComponents[i]);
    // A hook may destroy (detach) children as we go: walk the children as they were and
    // skip any that left. Detached objects live on in the graveyard until the frame ends.
    for (GameObject* child : ChildrenOf(go))
        if (child->mParent == &go) Refresh(*child);
}

void World::Refresh(Component& c) {
    if (c.mDestroyed) return;
    Scope scope(*this);
    bool shouldLive = c.mEnabled && c.mGameObject->activeInHierarchy();
    if (shouldLive && !c.mLive) {
        if (!c.mAwoken) {
            c.mAwoken = true;
            c.Awake();
            if (c.mDestroyed || !(c.mEnabled && c.mGameObject->activeInHierarchy())) return;
        }
        c.mLive = true;
        Recheck(c);
        MarkSceneChanged();
        c.OnEnable();
    } else if (!shouldLive && c.mLive) {
        Deactivate(c);
    }
}

void World::Deactivate(Component& c) {
    c.mLive = false;
    Recheck(c);
    MarkSceneChanged();
    // Timed sequences belong to a live behaviour; like an engine's coroutines they end
    // when the object is switched off.
    mScheduler.StopAll(&c);
    if (auto* b = dynamic_cast<Selectable*>(&c)) mUi->Forget(b);
    c.OnDisable();
}

void World::DestroyNow(GameObject& go) {
    if (go.mDestroyed) return;
    // Marked first: an OnDisable or OnDestroy that destroys this object again (or its
    // parent) must find it already on its way out.
    go.mDestroyed = true;
    std::vector<GameObject*> children = ChildrenOf(go);
    for (std::size_t i = children.size(); i-- > 0;) DestroyNow(*children[i]);
    Scope scope(*this);
    for (auto& c : go.mComponents) {
        if (c->mLive) Deactivate(*c);
        if (c->mAwoken && !c->mDestroyed) c->OnDestroy();
        c->mDestroyed = true;
        mScheduler.StopAll(c.get());
        if (c->mSlot < mBehaviours.size() && mBehaviours[c->mSlot] == c.get()) {
            mBehaviours[c->mSlot] = nullptr;
            SetBusy(c->mSlot, false);
            c->mSlot = UINT32_MAX;  // the list is compacted before it is freed
            mBehavioursDirty = true;
        }
    }
}

void World::Post(std::function<void()> f) {
    std::lock_guard<std::mutex> lock(mPostedMutex);
    mPosted.push_back(std::move(f));
    mHasPosted.store(true, std::memory_order_release);
}

void World::Step(float deltaTime) {
    Scope scope(*this);
    ++mFrame;
    if (mFixedRate > 0) {
        mDeltaTime = 1.0f / static_cast<float>(mFixedRate);
        mTime = static_cast<double>(mFrame) / mFixedRate;
    } else {
        mDeltaTime = deltaTime;
        mTime += deltaTime;
    }
    mScheduler.now = mTime;
    mScheduler.frame = mFrame;

    std::vector<std::function<void()>> posted;
    // Most frames nothing was posted: the flag spares them the lock.
    if (mHasPosted.load(std::memory_order_relaxed) && mHasPosted.exchange(false, std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(mPostedMutex);
        posted.swap(mPosted);
    }
    for (auto& f : posted) f();
    if (mWeb) mWeb->Poll();

    // Walk by index over the list as it was: behaviours created during the walk start
    // next frame, destroyed ones are nulled, never erased mid-walk.
    const std::size_t n = mBehaviours.size();
    ForEachBusy(n, [this](std::size_t i) {
        Component* c = mBehaviours[i];
        if (c && c->mLive && !c->mStarted) {
            c->mStarted = true;
            c->Start();
        }
    });
    mUi->Process(*this);
    ForEachBusy(n, [this](std::size_t i) {
        Component* c = mBehaviours[i];
        if (c && !c->mNoUpdate && c->mLive && c->mStarted) {
            c->Update();
            Recheck(*c);
        }
    });
    mScheduler.Tick(mTime, mFrame);
    ForEachBusy(std::min(n, mBehaviours.size()), [this](std::size_t i) {
        Component* c = mBehaviours[i];
        if (c && !c->mNoLateUpdate && c->mLive && c->mStarted) {
            c->LateUpdate();
            Recheck(*c);
        }
    });

    if (mBehavioursDirty) {
        std::size_t kept = 0;
        for (Component* c : mBehaviours) {
            if (!c) continue;
            // kept <= the slot read, so no flag is overwritten before it is moved.
            SetBusy(kept, Busy(c->mSlot));
            c->mSlot = static_cast<std::uint32_t>(kept);
            mBehaviours[kept++] = c;
        }
        mBehaviours.resize(kept);
        // Flags past the last behaviour stay clear, for the ones registered next.
        mBusy.resize((kept + 63) / 64);
        if (kept % 64) mBusy.back() &= (std::uint64_t{1} << (kept % 64)) - 1;
        mBehavioursDirty = false;
    }
    mGraveyard.clear();
}

void World::Pause(bool paused) {
    Scope scope(*this);
    std::size_t n = mBehaviours.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Component* c = mBehaviours[i]; c && c->mLive) c->OnApplicationPause(paused);
}

void World::Quit() {
    Scope scope(*this);
    std::size_t n = mBehaviours.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Component* c = mBehaviours[i]; c && c->mLive) c->OnApplicationQuit();
    mQuitRequested = true;
}

CoroutineId Behaviour::StartCoroutine(Co co) {
    if (!isActiveAndEnabled()) return 0;  // as engines do: an inactive object runs no sequences
    // The first steps run now and read the clock of the owner's World, whichever is current.
    World::Scope scope(world());
    return world().scheduler().Start(this, std::move(co));
}
void Behaviour::StopCoroutine(CoroutineId id) { world().scheduler().Stop(id); }
void Behaviour::StopAllCoroutines() { world().scheduler().StopAll(this); }
bool Behaviour::IsCoroutineRunning(CoroutineId id) const { return world().scheduler().IsRunning(id); }

}  // namespace engine
