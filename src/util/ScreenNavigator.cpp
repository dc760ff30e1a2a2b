/*
 * Looks up the registered navigator in the current World on each call.
 */
#include "util/ScreenNavigator.h"

#include "engine/World.h"

namespace quenlit {

ScreenNavigator* ScreenNavigator::Instance() { return engine::World::Current().Instance<ScreenNavigator>(); }

}  // namespace quenlit
