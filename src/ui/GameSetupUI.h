// The screen between the menu and the board. On one device it offers the board size,
// the computer opponent and its level, who moves first and the players' colours, remembers every
// choice across restarts and starts the game with Play. For a networked match it shows
// the participants, negotiates a board size with the peer and reports Ready.
#pragma once

#include <string>
#include <vector>

#include "core/OpponentLevel.h"
#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "multiplayer/SetupView.h"

namespace engine {
class GameObject;
class Image;
class Slider;
class Text;
class Toggle;
}  // namespace engine

namespace quenlit {

class GameSetupUI : public engine::Behaviour, public SetupView {
public:
    static GameSetupUI* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;
    // Only the local participant's own colour button takes presses on the networked face,
    // and looks it.
    void Update() override;

    void Show() override;

    // Controls of the screen.
    void Play();
    void AIToggleChanged();
    void ChangePlayerColor(int player);
    void Ready();
    void ChangeOnlineGamePlayerColor(int player);
    void BoardSizeChanged();
    void BoardSizeDragEnd();
    void BoardSizeRequestAccept();
    void BoardSizeRequestReject();

    // For the match and its message handling.
    void SetPlayerName(int player, const std::string& name) override;
    void SetOnlineGamePlayerName(int player, const std::string& name) override;
    void SetOnlineGamePlayerColor(int player, engine::Color color) override;
    void ShowChangeBoardSizePanel() override;
    void HideChangeBoardSizePanel();
    void HideBoardSizeRequestText() override;
    void SetBoardSizeSliderToCorrectValue() override;
    void SetBoardSizeSliderInteractable(bool v) override;

    // Player n's (1 or 2) saved colour on this device, or its default.
    static engine::Color StoredPlayerColor(int player);

    // "Panel", "SingleplayerPanel" and "OnlineGamePanel" inside.
    engine::GameObject* panel = nullptr;

private:
    bool IsFurtherBoardSizeChangeAvailable();
    bool IsChangeBoardSizePanelOpen() const;
    // Another player's colour a new one must stand apart from.
    struct Rival {
        std::string name;
        engine::Color color;
    };
    // True, with a toast saying why, when c is too close to a rival's colour or to the
    // board's background for the board to show who owns what.
    static bool RefuseColor(engine::Color c, const std::vector<Rival>& rivals);
    void HandleAdBannerVisibilityChange();
    void HandleScreenOrientationChanged();
    engine::GameObject* Find(const std::string& path) const;
    engine::Image* ColorImage(const char* group, int player) const;
    void SetText(const std::string& path, const std::string& text);
    engine::Toggle* ToggleAt(const char* path) const;
    // The level toggle's path under panel, and the level whose toggle is on.
    static std::string LevelTogglePath(OpponentLevel level);
    OpponentLevel ChosenLevel() const;

    engine::Slider* mSlider = nullptr;
};

}  // namespace quenlit
