/*
 * Finds the setup screen in the current World, which must exist.
 */
#include "multiplayer/SetupView.h"

#include "engine/World.h"

namespace quenlit {

SetupView* SetupView::Instance() { return engine::World::Current().Instance<SetupView>(); }

}  // namespace quenlit
