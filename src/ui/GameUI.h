// The screen around the board: the top bar of names, score and turn line (written by the
// game controller) and the result panel with its rematch button.
#pragma once

#include "engine/Behaviour.h"

namespace engine {
class GameObject;
}

namespace quenlit {

class GameUI : public engine::Behaviour {
public:
    // The top bar's height in canvas units: two rows upright, one turned (a turned phone
    // has little height to spare for the board).
    static constexpr float BAR_HEIGHT_PORTRAIT = 250;
    static constexpr float BAR_HEIGHT_LANDSCAPE = 170;

    static GameUI* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    // Each name in its player's colour; the one whose turn it is stands out and a marker
    // in that colour slides under it.
    void Update() override;

    void Show();
    void Rematch();

    engine::GameObject* panel = nullptr;

private:
    void HandleScreenOrientationChanged();
    void Layout();
    void LayoutResult();
    void ShowTurn(bool snap);

    int mMarkedPlayer = -1;  // whose name the marker sits under; -1 before a game
};

}  // namespace quenlit
