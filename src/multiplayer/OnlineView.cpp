/*
 * Finds the online play screen through the current World; no World gives null too.
 */
#include "multiplayer/OnlineView.h"

#include "engine/World.h"

namespace quenlit {

OnlineView* OnlineView::Instance() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->Instance<OnlineView>() : nullptr;
}

}  // namespace quenlit
