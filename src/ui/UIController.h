// Owns the user-interface canvas and the rule that one full screen is active at a time.
// It converts screen pixels to canvas units (canvasScaler) and answers the back key.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class Canvas;
class GameObject;
}  // namespace engine

namespace quenlit {

class UIController : public engine::Behaviour {
public:
    static UIController* Instance();
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // Closes the active full screen and opens this one.
    void ShowPanel(engine::GameObject* panel);
    void OnBackButtonClicked();

    float canvasScaler() const;
    engine::Vec2 canvasReferenceResolution() const;
    engine::GameObject* activePanel() const { return mActivePanel; }

    engine::Canvas* canvas = nullptr;

private:
    engine::GameObject* mActivePanel = nullptr;
};

}  // namespace quenlit
