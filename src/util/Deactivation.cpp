/*
 * Runs the delayed switch-off as a coroutine, so Deactivate returns while the wait is still
 * pending.
 */
#include "util/Deactivation.h"

#include "engine/GameObject.h"

namespace quenlit {

void Deactivation::Deactivate(float delay) { StartCoroutine(DeactivateAfter(delay)); }

engine::Co Deactivation::DeactivateAfter(float delay) {
    co_await engine::WaitSeconds{delay};
    gameObject().SetActive(false);
}

}  // namespace quenlit
