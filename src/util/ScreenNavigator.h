// The screen changes the game's lower layers ask for (back to the menu when a radio is
// switched off, the board screen when a game starts, a connection screen's next panel).
// The application's screen controller registers itself as the current World's
// `ScreenNavigator`; while none is registered Instance() is null.
#pragma once

namespace engine {
class GameObject;
}

namespace quenlit {

class ScreenNavigator {
public:
    static ScreenNavigator* Instance();
    virtual ~ScreenNavigator() = default;

    // Closes the active full screen and opens this one.
    virtual void ShowPanel(engine::GameObject* panel) = 0;
    virtual void ShowMainMenu() = 0;
    virtual void ShowGameScreen() = 0;
    // Canvas units to screen pixels: a length of p pixels is p / canvasScaler() units.
    virtual float canvasScaler() const = 0;
};

}  // namespace quenlit
