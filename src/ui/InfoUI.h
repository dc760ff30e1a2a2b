// The information screen: how to play and about the game, in a scroll view that ends
// above the advertising banner.
#pragma once

#include "engine/Behaviour.h"

namespace engine {
class GameObject;
}

namespace quenlit {

class InfoUI : public engine::Behaviour {
public:
    static InfoUI* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;

    void Show();

    engine::GameObject* panel = nullptr;  // "ScrollView" inside

private:
    void HandleAdBannerVisibilityChange();
};

}  // namespace quenlit
