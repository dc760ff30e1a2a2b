/*
 * Looks the toast screen up in the current World at each call.
 */
#include "util/Toasts.h"

#include "engine/World.h"

namespace quenlit {

Toasts* Toasts::Instance() { return engine::World::Current().Instance<Toasts>(); }

}  // namespace quenlit
