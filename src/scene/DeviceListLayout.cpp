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
        float h = r.offsetMax.y - r.offsetMin.y;
        r.anchorMin.y = r.anchorMax.y = 1;
        r.offsetMax.y = -y;
        r.offsetMin.y = -y - h;
        y += h + spacing;
        any = true;
    }
    if (any) y -= spacing;
    // The top edge stays where the list's parent put it.
    engine::RectTransform& own = list.rectTransform();
    own.offsetMin.y = own.offsetMax.y - (y + footer);
}

}  // namespace quenlit
