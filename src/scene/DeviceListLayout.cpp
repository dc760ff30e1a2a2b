/*
 * Rebuilds the stack from scratch on each call, so entries added, hidden or resized since the last
 * one need no bookkeeping.
 */
#include "scene/DeviceListLayout.h"

#include "engine/GameObject.h"

namespace quenlit {

void DeviceListLayout::Layout() {
    engine::GameObject& list = gameObject();
    float y = header;
    bool any = false;
    for (std::size_t i = 0; i < list.childCount(); ++i) {
        engine::GameObject* entry = list.GetChild(i);
        if (!entry->activeSelf()) continue;
        engine::RectTransform& r = entry->rectTransform();
        // Read before the offsets are overwritten, since they alone hold the entry's height.
        float h = r.offsetMax->y - r.offsetMin->y;
        engine::SetY(r.anchorMin, 1);
        engine::SetY(r.anchorMax, 1);
        engine::SetY(r.offsetMax, -y);
        engine::SetY(r.offsetMin, -y - h);
        y += h + spacing;
        any = true;
    }
    // Drops the gap after the last entry: header 90 and two entries of 150 give 422, then 406.
    if (any) y -= spacing;
    // The top edge stays where the list's parent put it.
    engine::RectTransform& own = list.rectTransform();
    engine::SetY(own.offsetMin, own.offsetMax->y - (y + footer));
}

}  // namespace quenlit
