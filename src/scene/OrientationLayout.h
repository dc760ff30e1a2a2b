// Places scene objects one way when the screen is upright and another when it is
// turned: each entry keeps a rectangle for portrait and one for landscape and the
// right one is applied whenever the layout is enabled (its screen opens) and when the
// hub announces an orientation change. Objects whose offsets the screens set
// themselves are left out of it.
#pragma once

#include <vector>

#include "engine/Behaviour.h"
#include "engine/Transform.h"

namespace engine {
class GameObject;
}

namespace quenlit {

class OrientationLayout : public engine::Behaviour {
public:
    void OnEnable() override;
    void OnDisable() override;

    void Add(engine::GameObject* target, const engine::RectTransform& portrait, const engine::RectTransform& landscape);
    void Apply();

private:
    struct Entry {
        engine::GameObject* target;
        engine::RectTransform portrait, landscape;
    };
    std::vector<Entry> mEntries;
};

}  // namespace quenlit
