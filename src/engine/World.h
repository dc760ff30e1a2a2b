// One running app: its scene, clock, input, timed sequences, preferences, event log and
// every single-instance object. Several Worlds can live in one process (devices in a
// test); the one being stepped is World::Current(), and the game's static accessors
// (`Instance`, the event hub's lists) read it.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Coroutine.h"
#include "engine/EventLog.h"
#include "engine/FileStore.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Keyboard.h"
#include "engine/Platform.h"
#include "engine/PreferenceStore.h"
#include "engine/Screen.h"
#include "engine/WebRequest.h"

namespace engine {

class Camera;
class Canvas;
class Collider;
class UiSystem;

class World {
public:
    explicit World(std::string name = "device");
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* CurrentOrNull();
    // Makes a World current for a scope (tests that call into one device of several).
    class Scope {
    public:
        explicit Scope(World& w);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        World* mPrevious;
    };

    const std::string& name() const { return mName; }
    GameObject& root() { return *mRoot; }
    // Scene object by path from the root ("Canvas/GameUI/Panel"), or nullptr.
    GameObject* Find(std::string_view path) { return mRoot->Find(path); }

    // One frame: queued callbacks, Start, widget input, Update, timed sequences,
    // LateUpdate, then deferred frees.
    void Step(float deltaTime);

    // Clock.
    double time() const { return mTime; }
    float deltaTime() const { return mDeltaTime; }
    std::int64_t frameCount() const { return mFrame; }
    // A fixed-step clock takes its time from the frame count (no drift from adding
    // 1/60 again and again); Step's deltaTime is then ignored.
    void SetFixedRate(int framesPerSecond) { mFixedRate = framesPerSecond; }
    int fixedRate() const { return mFixedRate; }

    Input& input() { return mInput; }
    // The on-screen keyboard: which field types, and whether the window should take text.
    Keyboard& keyboard() { return mKeyboard; }
    Screen& screen() { return mScreen; }
    Scheduler& scheduler() { return mScheduler; }
    PreferenceStore& prefs() { return mPrefs; }
    // The game's own files in the user's data folder (in memory unless the app gives a folder).
    FileStore& files() { return mFiles; }
    EventLog& log() { return mLog; }
    void Log(std::string ev, std::vector<LogField> fields = {}) {
        if (mLog.enabled()) mLog.Log(mTime, std::move(ev), std::move(fields));
    }
    // Web requests of this World, made on first use and advanced every Step.
    WebClient& web();
    // The device services; a recording stand-in unless a backend installs its own.
    Platform& platform() { return *mPlatform; }
    void SetPlatform(std::unique_ptr<Platform> p) { mPlatform = std::move(p); }
    AudioOutput* audio() const { return mAudio.get(); }
    void SetAudio(std::unique_ptr<AudioOutput> out) { mAudio = std::move(out); }

    // Thread-safe: runs `f` on the main thread at the start of the next frame.
    void Post(std::function<void()> f);

    // Application lifecycle, forwarded to every live component.
    void Pause(bool paused);
    void Quit();
    bool quitRequested() const { return mQuitRequested; }
    void RequestQuit() { mQuitRequested = true; }

    // Single-instance registry. Looked up many times a frame, so by a small number per
    // type rather than by hashing the type's name.
    template <class T>
    T* Instance() const {
        const std::size_t slot = InstanceSlot<T>();
        return slot < mInstances.size() ? static_cast<T*>(mInstances[slot]) : nullptr;
    }
    template <class T>
    void RegisterInstance(T* p) {
        const std::size_t slot = InstanceSlot<T>();
        if (slot >= mInstances.size()) mInstances.resize(slot + 1, nullptr);
        mInstances[slot] = p;
    }
    template <class T>
    void UnregisterInstance(T* p) {
        const std::size_t slot = InstanceSlot<T>();
        if (slot < mInstances.size() && mInstances[slot] == p) mInstances[slot] = nullptr;
    }

    // Per-World storage for a type with static members only (the event hub). Looked up
    // every frame, so by the type's slot number, as Instance is.
    template <class T>
    T& Local() {
        const std::size_t slot = InstanceSlot<T>();
        if (slot >= mLocals.size()) mLocals.resize(slot + 1);
        std::shared_ptr<void>& held = mLocals[slot];
        if (!held) held = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(held.get());
    }

    // Registries the engine's systems walk.
    const std::vector<Collider*>& colliders() const { return mColliders; }
    const std::vector<Camera*>& cameras() const { return mCameras; }
    const std::vector<Canvas*>& canvases() const { return mCanvases; }

private:
    // The same number for a type in every World, given out on first use.
    static std::size_t NextInstanceSlot();
    template <class T>
    static std::size_t InstanceSlot() {
        static const std::size_t slot = NextInstanceSlot();
        return slot;
    }

    friend class GameObject;
    friend class Component;
    friend class Camera;
    friend class Collider;
    friend class Canvas;
    friend void Destroy(GameObject*);

    void Refresh(GameObject& go);       // awake/enable/disable after an activation change
    void Refresh(Component& c);
    void Deactivate(Component& c);
    void DestroyNow(GameObject& go);    // lifecycle end, before the deferred free
    void Register(Component& c);
    // Notes whether a behaviour still needs its Start, Update or LateUpdate called.
    void Recheck(const Component& c) {
        if (c.mSlot < mBehaviours.size()) SetBusy(c.mSlot, c.mLive && !(c.mStarted && c.mNoUpdate && c.mNoLateUpdate));
    }
    void SetBusy(std::size_t i, bool busy) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        std::uint64_t& word = mBusy[i / 64];
        word = busy ? (word | bit) : (word & ~bit);
    }
    bool Busy(std::size_t i) const { return (mBusy[i / 64] >> (i % 64)) & 1u; }
    // Calls f(i) for each i below n whose behaviour is busy, each flag read when its turn
    // comes (a call may set or clear later ones). Most are idle, so the walk jumps from
    // one busy flag to the next.
    template <class F>
    void ForEachBusy(std::size_t n, F&& f) {
        for (std::size_t i = 0; i < n;) {
            const std::size_t word = i / 64;
            const std::uint64_t rest = mBusy[word] >> (i % 64);
            if (rest == 0) {
                i = (word + 1) * 64;
                continue;
            }
            i += static_cast<std::size_t>(std::countr_zero(rest));
            if (i >= n) break;
            f(i);
            ++i;
        }
    }

    std::string mName;
    std::unique_ptr<GameObject> mRoot;
    double mTime = 0;
    float mDeltaTime = 0;
    std::int64_t mFrame = 0;
    int mFixedRate = 0;
    bool mQuitRequested = false;
    Input mInput;
    Keyboard mKeyboard;
    Screen mScreen;
    Scheduler mScheduler;
    PreferenceStore mPrefs;
    FileStore mFiles;
    EventLog mLog;
    std::unique_ptr<AudioOutput> mAudio;
    std::unique_ptr<WebClient> mWeb;
    std::unique_ptr<Platform> mPlatform;
    std::unique_ptr<UiSystem> mUi;
    std::vector<void*> mInstances;  // by InstanceSlot
    std::vector<std::shared_ptr<void>> mLocals;  // by InstanceSlot
    std::vector<Component*> mBehaviours;  // nullptr where one was destroyed
    // By the same index: the frame walk skips behaviours switched off or with nothing
    // to call without reading them (most of them, on a waiting board, are on screens
    // that are hidden).
    std::vector<std::uint64_t> mBusy;  // a bit per behaviour
    bool mBehavioursDirty = false;
    std::vector<Collider*> mColliders;
    std::vector<Camera*> mCameras;
    std::vector<Canvas*> mCanvases;
    std::vector<std::unique_ptr<GameObject>> mGraveyard;
    std::mutex mPostedMutex;
    std::vector<std::function<void()>> mPosted;
    std::atomic<bool> mHasPosted{false};  // set with each Post, under the lock
};

}  // namespace engine
