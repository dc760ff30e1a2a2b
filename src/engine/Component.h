// Base of everything attached to a GameObject. The engine calls the lifecycle hooks in
// this order: Awake (once, when first live), OnEnable, Start (once, before the first
// Update), Update and LateUpdate every frame while live, OnDisable, OnDestroy (once).
// "Live" means enabled and on an object active in the hierarchy.
#pragma once

#include <cstdint>

namespace engine {

class GameObject;
class World;

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *mGameObject; }
    // Read on almost every call into the game, so held here rather than asked of the object.
    World& world() const { return *mWorld; }

    bool enabled() const { return mEnabled; }
    void SetEnabled(bool enabled);
    // True between OnEnable and OnDisable.
    bool isActiveAndEnabled() const { return mLive; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions note that the component has none of its own, so the frame loop
    // stops calling them.
    virtual void Update() { mNoUpdate = true; }
    virtual void LateUpdate() { mNoLateUpdate = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // A behaviour with nothing to do until something happens turns its Update off, and
    // the frame walk skips it at no cost; whatever gives it work turns it back on (the
    // walk reaches it the same frame if it has not passed it yet).
    void SetUpdateOn(bool on);
    bool updateOn() const { return !mNoUpdate; }

    // What the renderer needs to know without a dynamic_cast per component per frame.
    enum class Kind { Other, Sprite, Canvas, Image, Text, Mask };
    virtual Kind kind() const { return Kind::Other; }

    // Behaviours take part in the per-frame walk; plain components (sprites, colliders,
    // widgets) only hold data for other systems and stay out of it.
    virtual bool WantsUpdate() const { return false; }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class World;
    GameObject* mGameObject = nullptr;
    World* mWorld = nullptr;  // the object's, from when it is attached
    std::uint32_t mSlot = UINT32_MAX;  // place in the World's behaviour list, if in it
    bool mEnabled = true;
    bool mAwoken = false;
    bool mLive = false;
    bool mStarted = false;
    bool mDestroyed = false;
    bool mNoUpdate = false;
    bool mNoLateUpdate = false;
};

}  // namespace engine
