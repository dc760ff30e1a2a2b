// The screen around the board: the top bar of names, score and turn line (written by the
// game controller), the result panel with its rematch button, and in one-device games a
// tool bar under the board with the undo and hint controls.
#pragma once

#include <cstddef>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class GameObject;
}

namespace quenlit {

class GameUI : public engine::Behaviour {
public:
    static GameUI* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void Show();
    void Rematch();
    // The tool bar's undo (one-device games only).
    void Undo();
    // Against the computer, on the person's turn: marks (does not draw) the side Hard
    // would choose and logs it; the mark goes with the next side drawn.
    void Hint();
    void Update() override;

    engine::GameObject* panel = nullptr;

private:
    void HandleScreenOrientationChanged();
    void Layout();
    void LayoutResult();
    void LayoutToolBar();
    void LiftToolBar();
    void ClearHint();

    int mHintSide = -1;               // the side marked, or -1
    std::size_t mHintMoves = 0;       // sides drawn when it was marked
    engine::Color mHintUnderColor{};  // its colour before the mark
};

}  // namespace quenlit
