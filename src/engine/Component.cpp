/*
 * Passes changes of state to the World, and leaves it alone when nothing changes.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

void Component::SetEnabled(bool enabled) {
    if (mEnabled == enabled) return;
    mEnabled = enabled;
    if (mGameObject && !mDestroyed) mGameObject->world().Refresh(*this);
}

void Component::SetUpdateOn(bool on) {
    // The flag is stored inverted, so equal values here mean a change.
    if (mNoUpdate != on) return;
    mNoUpdate = !on;
    if (mGameObject) mGameObject->world().Recheck(*this);
}

}  // namespace engine
