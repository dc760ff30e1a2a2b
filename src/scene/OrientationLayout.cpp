/*
 * Registered objects take their whole rectangle from the current orientation; OnEnable subscribes
 * before applying once, which catches up with a turn missed while disabled, and OnDisable ends the
 * subscription.
 */
#include "scene/OrientationLayout.h"

#include "core/EventHandler.h"
#include "engine/GameObject.h"
#include "util/ScreenUtil.h"

namespace quenlit {

void OrientationLayout::OnEnable() {
    EventHandler::onScreenOrientationChanged().Subscribe(Bind<&OrientationLayout::Apply>(this));
    Apply();
}

void OrientationLayout::OnDisable() { EventHandler::onScreenOrientationChanged().Unsubscribe(Bind<&OrientationLayout::Apply>(this)); }

void OrientationLayout::Add(engine::GameObject* target, const engine::RectTransform& portrait, const engine::RectTransform& landscape) {
    // Null targets are dropped because Apply dereferences each one unchecked; a new entry has no
    // effect until the next Apply.
    if (target) mEntries.push_back({target, portrait, landscape});
}

void OrientationLayout::Apply() {
    bool portrait = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Portrait;
    for (Entry& e : mEntries) e.target->rectTransform() = portrait ? e.portrait : e.landscape;
}

}  // namespace quenlit
