// A pool of objects made from one template: some made up front when it wakes, more on
// demand when allowed to grow. Pooled objects are siblings of the pooler, switched off
// until spawned; a spawn places one where the pooler stands.
#pragma once

#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"

namespace quenlit {

class ObjectPooler : public engine::Behaviour {
public:
    static ObjectPooler* Instance();
    void Awake() override;
    void OnDestroy() override;

    // The first pooled object that is not active; else, when the pool may grow, a new
    // one (switched off, appended); else nullptr.
    engine::GameObject* GetPooledObject();
    // Switches the object at `index` off and moves it to the end, when it is in the pool
    // and active; anything else changes nothing.
    void DeactivateAndPutToBack(int index);
    // The first inactive pooled object takes this object's position and rotation and is
    // switched on; with none inactive, nothing happens.
    engine::GameObject* Spawn();

    const std::vector<engine::GameObject*>& pooledObjects() const { return mPooledObjects; }

    engine::Prefab mPooledObject;
    int mPooledAmount = 0;
    bool mWillGrow = false;

private:
    engine::GameObject* Make();

    std::vector<engine::GameObject*> mPooledObjects;
};

}  // namespace quenlit
