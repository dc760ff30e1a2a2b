/*
 * Centres the active children as one block in two passes: the first adds up their sizes and the
 * gaps between them, the second walks that total and sets each child's position.
 */
#include "scene/StackLayout.h"

#include "engine/GameObject.h"

namespace quenlit {

void StackLayout::Layout() {
    engine::GameObject& go = gameObject();
    auto extent = [this](const engine::RectTransform& rt) { return horizontal ? rt.offsetMax->x - rt.offsetMin->x : rt.offsetMax->y - rt.offsetMin->y; };
    float total = 0;
    int shown = 0;
    for (std::size_t i = 0; i < go.childCount(); ++i) {
        engine::GameObject* c = go.GetChild(i);
        if (!c->activeSelf()) continue;
        total += extent(c->rectTransform());
        ++shown;
    }
    if (shown == 0) return;
    total += spacing * static_cast<float>(shown - 1);
    // Distance along the stack from its centre to the start of the next child.
    float at = total / 2;
    for (std::size_t i = 0; i < go.childCount(); ++i) {
        engine::GameObject* c = go.GetChild(i);
        if (!c->activeSelf()) continue;
        engine::RectTransform& rt = c->rectTransform();
        engine::Vec2 size = rt.offsetMax - rt.offsetMin;
        float e = extent(rt);
        // Up is positive y but right is positive x, hence the opposite signs. Heights 100 and 60
        // with spacing 30 total 190: at starts at 95, giving centres 45 and -65.
        engine::Vec2 centre = horizontal ? engine::Vec2{e / 2 - at, 0} : engine::Vec2{0, at - e / 2};
        rt.SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, centre, size);
        at -= e + spacing;
    }
}

}  // namespace quenlit
