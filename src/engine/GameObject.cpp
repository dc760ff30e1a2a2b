/*
 * Keeps the scene tree and composes placement through it. A parent owns its children by unique_ptr
 * while mParent is a plain back pointer, so a move between lists must update both sides. Going to
 * board space climbs the parents, applying scale, rotation, then translation at each; the way back
 * undoes them from the root down. Structural changes mark the scene changed, and the World is told
 * to refresh when activity, parent or components change.
 */
#include "engine/GameObject.h"

#include <cmath>
#include <numbers>

#include "engine/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : mWorld(&world), mName(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->mParent)
        if (!o->mActiveSelf) return false;
    return !mDestroyed;
}

void GameObject::SetActive(bool active) {
    // Repeating the current state neither marks the scene changed nor makes the World refresh.
    if (mActiveSelf == active) return;
    mActiveSelf = active;
    MarkSceneChanged();
    if (!mDestroyed) mWorld->Refresh(*this);
}

GameObject* GameObject::GetChild(std::size_t index) const {
    return index < mChildren.size() ? mChildren[index].get() : nullptr;
}

// A root counts as 0. The index is searched for, so the cost grows with the number of siblings.
int GameObject::siblingIndex() const {
    if (!mParent) return 0;
    for (std::size_t i = 0; i < mParent->mChildren.size(); ++i)
        if (mParent->mChildren[i].get() == this) return static_cast<int>(i);
    return -1;
}

GameObject* GameObject::AddChild(std::string name) {
    auto child = std::make_unique<GameObject>(*mWorld, std::move(name));
    child->mParent = this;
    GameObject* raw = child.get();
    mChildren.push_back(std::move(child));
    MarkSceneChanged();
    return raw;
}

// Ownership passes to the caller: dropping the result frees the whole subtree. Null means the
// object is not a direct child.
std::unique_ptr<GameObject> GameObject::DetachChild(GameObject* child) {
    // From the back: boards are torn down last child first.
    for (std::size_t i = mChildren.size(); i-- > 0;) {
        if (mChildren[i].get() == child) {
            // Taken out before the erase, which would otherwise destroy the child along with its
            // slot.
            std::unique_ptr<GameObject> owned = std::move(mChildren[i]);
            mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(i));
            owned->mParent = nullptr;
            MarkSceneChanged();
            return owned;
        }
    }
    return nullptr;
}

void GameObject::SetParent(GameObject* parent) {
    // A root cannot be moved, since no child list holds the owning pointer to hand over; nor can
    // an object be moved to no parent.
    if (parent == mParent || !parent || !mParent) return;
    for (GameObject* p = parent; p; p = p->mParent)
        if (p == this) return;  // would make a cycle
    // Read while the old parent chain is still in place. Only the position is restored afterwards:
    // local rotation and scale stay as they are, so their world values can change under the new
    // parent.
    Vec3 wp = WorldPosition();
    std::unique_ptr<GameObject> self = mParent->DetachChild(this);
    mParent = parent;
    parent->mChildren.push_back(std::move(self));
    SetWorldPosition(wp);
    // The new ancestors may differ in active state from the old ones.
    mWorld->Refresh(*this);
}

// An empty path gives this object itself. Each step takes the first child of that name and never
// backtracks, so with two children called "Panel" only the first one is searched for
// "Panel/Score".
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& c : cur->mChildren)
            if (c->mName == head) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

// A child's whole subtree is searched before its next sibling, so a deep match under the first
// child beats a direct second child.
GameObject* GameObject::FindDeep(std::string_view name) const {
    for (auto& c : mChildren) {
        if (c->mName == name) return c.get();
        if (GameObject* g = c->FindDeep(name)) return g;
    }
    return nullptr;
}

// The root's own name is left out, so Find on the root leads back here as long as sibling names
// are unique and contain no '/'.
std::string GameObject::Path() const {
    if (!mParent) return {};
    std::string up = mParent->Path();
    return up.empty() ? mName : up + "/" + mName;
}

RectTransform& GameObject::rectTransform() {
    // Asking for it creates it, so test rect directly to learn whether an object has one.
    if (!rect) {
        rect.emplace();
        MarkSceneChanged();
    }
    return *rect;
}

namespace {
Vec2 Rotate(Vec2 p, float degrees) {
    if (degrees == 0) return p;
    // Quarter turns are exact so that rotated sides keep their exact positions.
    if (degrees == 90) return {-p.y, p.x};
    if (degrees == -90 || degrees == 270) return {p.y, -p.x};
    if (degrees == 180) return {-p.x, -p.y};
    float r = degrees * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}
}  // namespace

Vec2 GameObject::LocalToWorld(Vec2 p) const {
    // Scale, rotation, then position, per level: with scale 2, rotation 90 and position {3, 0},
    // the point {1, 0} becomes {2, 0}, {0, 2}, then {3, 2}.
    for (const GameObject* o = this; o; o = o->mParent) {
        const Transform& t = o->transform;
        p = Rotate({p.x * t.localScale->x, p.y * t.localScale->y}, t.localRotationZ);
        p = p + Vec2{t.localPosition->x, t.localPosition->y};
    }
    return p;
}

Vec2 GameObject::WorldToLocal(Vec2 p) const {
    // Through the parent first; recursion instead of a list of parents keeps the hit test
    // (one call per collider per ray) free of allocations.
    if (mParent) p = mParent->WorldToLocal(p);
    // The steps of LocalToWorld in reverse: {3, 2} less {3, 0} is {0, 2}, turned by -90 is {2, 0},
    // and halved is {1, 0}.
    p = Rotate(p - Vec2{transform.localPosition->x, transform.localPosition->y}, -transform.localRotationZ);
    // A zero scale flattens the axis and has no inverse; 0 stands in for the division.
    return {transform.localScale->x != 0 ? p.x / transform.localScale->x : 0, transform.localScale->y != 0 ? p.y / transform.localScale->y : 0};
}

Vec3 GameObject::WorldPosition() const {
    // An object's position is given in its parent's space, so its own scale and rotation play no
    // part.
    Vec2 p = mParent ? mParent->LocalToWorld({transform.localPosition->x, transform.localPosition->y})
                     : Vec2{transform.localPosition->x, transform.localPosition->y};
    float z = 0;
    // Depth simply adds up; scale and rotation act on x and y alone.
    for (const GameObject* o = this; o; o = o->mParent) z += o->transform.localPosition->z;
    return {p.x, p.y, z};
}

float GameObject::WorldRotationZ() const {
    float r = 0;
    for (const GameObject* o = this; o; o = o->mParent) r += o->transform.localRotationZ;
    return r;
}

Vec2 GameObject::WorldScale() const {
    Vec2 s{1, 1};
    for (const GameObject* o = this; o; o = o->mParent) s = {s.x * o->transform.localScale->x, s.y * o->transform.localScale->y};
    return s;
}

void GameObject::SetWorldPosition(Vec3 p) {
    float parentZ = 0;
    Vec2 local{p.x, p.y};
    if (mParent) {
        local = mParent->WorldToLocal(local);
        parentZ = mParent->WorldPosition().z;
    }
    transform.localPosition = {local.x, local.y, p.z - parentZ};
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    // Both back pointers are set before Register and Refresh, so the World gets a component that
    // already knows its owner.
    ref.mGameObject = this;
    ref.mWorld = mWorld;
    // Most objects carry a few components: one allocation for them, not one per doubling.
    if (mComponents.empty()) mComponents.reserve(4);
    mComponents.push_back(std::move(c));
    MarkSceneChanged();
    mWorld->Register(ref);
    mWorld->Refresh(ref);
}

void Destroy(GameObject* object) {
    // Null, an object already destroyed and a root are ignored.
    if (!object || object->mDestroyed || !object->mParent) return;
    World& w = object->world();
    // The World handles the object while it is still attached to its parent. The graveyard then
    // takes ownership, which keeps pointers to it valid for the moment.
    w.DestroyNow(*object);
    w.mGraveyard.push_back(object->mParent->DetachChild(object));
}

GameObject* Prefab::Instantiate(GameObject& parent) const {
    // Added to the tree before the builder runs, so the builder can already reach the parents and
    // the world.
    GameObject* go = parent.AddChild(mName);
    if (mBuild) mBuild(*go);
    return go;
}

}  // namespace engine
