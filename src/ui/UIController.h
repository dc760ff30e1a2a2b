// Owns the user-interface canvas and the rule that one full screen is active at a time:
// ShowPanel closes the active screen and opens the next. It answers the back key for
// every screen and dialog (one ordered rule list), fits the canvas's reference
// resolution to the device at start-up, and converts screen pixels to canvas units.
#pragma once

#include <optional>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "util/ScreenNavigator.h"

namespace engine {
class Canvas;
class GameObject;
}  // namespace engine

namespace quenlit {

class UIController : public engine::Behaviour, public ScreenNavigator {
public:
    // Reference resolutions chosen at start-up for large tablets and small phones.
    static constexpr engine::Vec2 TABLET_REFERENCE_RESOLUTION{1556, 2048};
    static constexpr engine::Vec2 SMALL_PHONE_REFERENCE_RESOLUTION{1012, 1792};

    static UIController* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    // The start-up: game state Menu, match state StandBy, the canvas fitted to the
    // device, the main menu shown. Runs once, at the first frame or earlier when a game
    // is started before it (a quick game from the command line or the harness); each
    // later call only fits the canvas again, to a screen set since (a replayed window's
    // size arrives after the scene is built).
    void StartUp();

    // Closes the active full screen and opens this one.
    void ShowPanel(engine::GameObject* panel) override;
    void ShowMainMenu() override;
    void ShowGameScreen() override;
    void OnBackButtonClicked();

    // Canvas units to screen pixels: a length of p pixels is p / canvasScaler() units.
    float canvasScaler() const override;
    // The banner's height in canvas units while it shows, else 0: what content that ends
    // at the bottom of the screen rises by.
    static float BannerLift();
    engine::Vec2 canvasReferenceResolution() const;
    engine::GameObject* activePanel() const { return mActivePanel; }

    // The reference resolution for a display of that diagonal (inches) and size in
    // pixels; `sceneResolution` when neither the tablet nor the small-phone rule applies.
    static engine::Vec2 ReferenceResolutionFor(float diagonalInches, int width, int height, engine::Vec2 sceneResolution);

    engine::Canvas* canvas = nullptr;

private:
    void HandleAdBannerVisibilityChange();
    void GoToMainMenu();
    // The online play screen's back rule; false when that screen is not open.
    bool BackOnOnlineGameScreen();

    void FitCanvasToScreen();

    engine::GameObject* mActivePanel = nullptr;
    bool mStartedUp = false;
    // The scene's own reference resolution, for screens neither rule picks.
    std::optional<engine::Vec2> mSceneResolution;
};

}  // namespace quenlit
