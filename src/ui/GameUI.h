// The screen around the board: the top bar of names, score and turn line (written by the
// game controller), the result panel with its rematch button, and in one-device games a
// tool bar under the board with the undo and hint controls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Transform.h"

namespace engine {
class Canvas;
class GameObject;
class Image;
class Text;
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
    // in that colour slides under it. A hint ends with the next side drawn.
    void Update() override;

    void Show();
    void Rematch();
    // The tool bar's undo (one-device games only).
    void Undo();
    // Against the computer, on the person's turn: marks (does not draw) the side Hard
    // would choose and logs it; the mark goes with the next side drawn.
    void Hint();
    // The result panel's Replay (one-device games): the game just finished from its first
    // side, with the replay bar in place of the tools.
    void Replay();
    // The replay bar: a side back, playing on (or pausing), a side on.
    void ReplayBack();
    void ReplayPlay();
    void ReplayNext();

    engine::GameObject* panel = nullptr;

private:
    void HandleScreenOrientationChanged();
    void Layout();
    void LayoutResult();
    void ShowTurn(bool snap);
    // One step of the marker towards mTarget (all the way when `jump`); notes the scene
    // version after it, so a frame in which nothing else moved can go on from there.
    void SlideMarker(engine::GameObject& marker, bool jump);
    static constexpr float MARKER_WIDTH = 170, MARKER_HEIGHT = 12;
    void LayoutToolBar();
    void LiftAboveBanner();
    void ClearHint();
    // The bar's pieces read every frame, found once: the panel's objects live as long as it.
    struct Parts {
        engine::GameObject* bar = nullptr;
        engine::GameObject* marker = nullptr;
        engine::Image* markerImage = nullptr;
        engine::GameObject* names[2] = {nullptr, nullptr};
        engine::Text* nameTexts[2] = {nullptr, nullptr};
        engine::GameObject* tools[2] = {nullptr, nullptr};  // ToolBar, ReplayBar
        engine::Text* replayPlayText = nullptr;
        engine::Canvas* canvas = nullptr;  // the bar's
    };
    const Parts& parts();
    Parts mParts;
    bool mPartsFound = false;
    // What the turn marker was last placed from (the canvas's size follows the screen's and
    // its reference). A frame in which none of it changed and the marker had arrived would
    // write the same again, so it writes nothing.
    struct TurnInputs {
        bool shown = false, running = false;
        int turn = 0, screenWidth = 0, screenHeight = 0;
        engine::Vec2 canvasReference{};
        engine::Color colors[2];
        engine::RectTransform panel, bar, name, marker;
    };
    static bool Same(const TurnInputs& a, const TurnInputs& b);
    // The same but for the marker itself (whether shown, and where).
    static bool SamePlace(const TurnInputs& a, const TurnInputs& b);
    TurnInputs mTurnShown;
    bool mMarkerArrived = false;
    std::uint64_t mSceneSeen = 0;  // the scene version when the marker was last placed or found in place
    engine::Vec2 mTarget{};  // where the marker goes, from mTurnShown, when mTargetKnown
    bool mTargetKnown = false;

    int mMarkedPlayer = -1;  // whose name the marker sits under; -1 before a game
    int mHintSide = -1;               // the side marked, or -1
    std::size_t mHintMoves = 0;       // sides drawn when it was marked
    engine::Color mHintUnderColor{};  // its colour before the mark
};

}  // namespace quenlit
