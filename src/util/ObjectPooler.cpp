/*
 * Keeps switched-off copies of a template and hands out the first inactive one found from the
 * front. An object's own active flag is the only mark of use, so switching it off makes it
 * available again. GetPooledObject leaves placing and switching on to its caller, while Spawn does
 * both but never grows the pool.
 */
#include "util/ObjectPooler.h"

#include "engine/World.h"

namespace quenlit {

ObjectPooler* ObjectPooler::Instance() { return engine::World::Current().Instance<ObjectPooler>(); }

void ObjectPooler::Awake() {
    world().RegisterInstance(this);
    for (int i = 0; i < mPooledAmount; ++i)
        if (engine::GameObject* go = Make()) mPooledObjects.push_back(go);
}

void ObjectPooler::OnDestroy() { world().UnregisterInstance(this); }

engine::GameObject* ObjectPooler::Make() {
    if (!mPooledObject) return nullptr;
    // Beside the pooler, not under it, so spawned objects do not move with it.
    engine::GameObject& parent = gameObject().parent() ? *gameObject().parent() : gameObject();
    engine::GameObject* go = mPooledObject.Instantiate(parent);
    go->SetActive(false);
    return go;
}

engine::GameObject* ObjectPooler::GetPooledObject() {
    for (engine::GameObject* go : mPooledObjects)
        if (!go->activeSelf()) return go;
    if (!mWillGrow) return nullptr;
    engine::GameObject* go = Make();
    // Without a template Make gives null, which must stay out because the scans dereference every
    // entry.
    if (go) mPooledObjects.push_back(go);
    return go;
}

void ObjectPooler::DeactivateAndPutToBack(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= mPooledObjects.size()) return;
    engine::GameObject* go = mPooledObjects[static_cast<std::size_t>(index)];
    if (!go->activeSelf()) return;
    go->SetActive(false);
    // Moving it last makes the front-to-back scans reach it after the others: index 0 of A, B, C
    // leaves B, C, A.
    mPooledObjects.erase(mPooledObjects.begin() + index);
    mPooledObjects.push_back(go);
}

engine::GameObject* ObjectPooler::Spawn() {
    for (engine::GameObject* go : mPooledObjects) {
        if (go->activeSelf()) continue;
        go->SetWorldPosition(gameObject().WorldPosition());
        float parentTurn = go->parent() ? go->parent()->WorldRotationZ() : 0;
        // Local rotation is relative to the parent: pooler at 90 and parent at 30 give 60, which
        // is 90 in the world.
        go->transform.localRotationZ = gameObject().WorldRotationZ() - parentTurn;
        go->SetActive(true);
        return go;
    }
    return nullptr;
}

}  // namespace quenlit
