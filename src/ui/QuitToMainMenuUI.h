// The leave-this-game dialog. While it is up the board takes no input. Confirming
// leaves the game: a networked match says goodbye to the peers and is left, a game on
// this device returns to the main menu; then the board is cleared.
#pragma once

#include "engine/Behaviour.h"

namespace engine {
class GameObject;
}

namespace quenlit {

class QuitToMainMenuUI : public engine::Behaviour {
public:
    static QuitToMainMenuUI* Instance();
    void Awake() override;
    void OnDestroy() override;

    void Show();
    void Hide();
    void QuitToMainMenu();

    engine::GameObject* panel = nullptr;
};

}  // namespace quenlit
