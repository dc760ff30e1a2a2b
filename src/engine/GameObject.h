// A node of the scene: a name, an active flag, ordered children it owns, components it
// owns and a placement. Objects are found by name and by path ("Panel/Score"). Destroying
// an object detaches it at once (so child indices stay dense) and frees it at the end of
// the frame, so code walking the scene never holds a dangling pointer.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace engine {

class World;
class GameObject;
void Destroy(GameObject* object);

class GameObject {
public:
    GameObject(World& world, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const { return *mWorld; }
    const std::string& name() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    const std::string& tag() const { return mTag; }
    // The main camera is found by its tag.
    void SetTag(std::string tag) {
        mTag = std::move(tag);
        MarkSceneChanged();
    }

    bool activeSelf() const { return mActiveSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    GameObject* parent() const { return mParent; }
    std::size_t childCount() const { return mChildren.size(); }
    GameObject* GetChild(std::size_t index) const;
    int siblingIndex() const;
    // Creates a child at the end of the child list, active.
    GameObject* AddChild(std::string name);
    // Moves this object under `parent` (last child). Keeps the world position.
    void SetParent(GameObject* parent);

    // Direct child by name, or a path of names separated by '/'.
    GameObject* Find(std::string_view path) const;
    // First descendant (depth first, in child order) with this name.
    GameObject* FindDeep(std::string_view name) const;
    // "Canvas/GameUI/Panel": names from the root's child down to this object.
    std::string Path() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : mComponents)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : mChildren)
            if (auto* t = ch->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return mComponents; }

    Transform transform;
    // Present for objects laid out on a canvas.
    std::optional<RectTransform> rect;
    RectTransform& rectTransform();

    // Board-space placement composed through the parents.
    Vec3 WorldPosition() const;
    float WorldRotationZ() const;
    Vec2 WorldScale() const;
    void SetWorldPosition(Vec3 p);
    // Maps a point in this object's local space to board space.
    Vec2 LocalToWorld(Vec2 p) const;
    Vec2 WorldToLocal(Vec2 p) const;

    bool destroyed() const { return mDestroyed; }

private:
    friend class World;
    friend void Destroy(GameObject* object);
    void Attach(std::unique_ptr<Component> c);
    std::unique_ptr<GameObject> DetachChild(GameObject* child);

    World* mWorld;
    std::string mName;
    std::string mTag;
    bool mActiveSelf = true;
    bool mDestroyed = false;
    GameObject* mParent = nullptr;
    std::vector<std::unique_ptr<GameObject>> mChildren;
    std::vector<std::unique_ptr<Component>> mComponents;
};

// Destroys an object and its children (deferred free, see above).
void Destroy(GameObject* object);

// A recipe for an object tree: the scene's templates. Instantiate builds a fresh copy
// under a parent; the recipe decides names, components and children.
class Prefab {
public:
    using Builder = std::function<void(GameObject& root)>;
    Prefab() = default;
    Prefab(std::string name, Builder build) : mName(std::move(name)), mBuild(std::move(build)) {}
    explicit operator bool() const { return static_cast<bool>(mBuild); }
    GameObject* Instantiate(GameObject& parent) const;

private:
    std::string mName;
    Builder mBuild;
};

}  // namespace engine
