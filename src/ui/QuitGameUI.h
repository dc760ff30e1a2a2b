// The quit-the-app dialog over the main menu: confirming it notes the usage event and
// ends the app; the back key or its cancel button closes it.
#pragma once

#include "engine/Behaviour.h"

namespace engine {
class GameObject;
}

namespace quenlit {

class QuitGameUI : public engine::Behaviour {
public:
    static QuitGameUI* Instance();
    void Awake() override;
    void OnDestroy() override;

    void Show();
    void Hide();
    void QuitGame();

    engine::GameObject* panel = nullptr;
};

}  // namespace quenlit
