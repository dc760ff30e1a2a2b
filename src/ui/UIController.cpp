#include "ui/UIController.h"

#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace quenlit {

UIController* UIController::Instance() { return engine::World::Current().Instance<UIController>(); }
void UIController::Awake() { world().RegisterInstance(this); }
void UIController::OnDestroy() { world().UnregisterInstance(this); }

void UIController::Update() {
    if (world().input().GetKeyDown(engine::Input::Key::Back)) OnBackButtonClicked();
}

void UIController::ShowPanel(engine::GameObject* panel) {
    if (mActivePanel && mActivePanel != panel) mActivePanel->SetActive(false);
    mActivePanel = panel;
    if (panel) {
        panel->SetActive(true);
        world().Log("screen", {{"panel", panel->name()}});
    }
}

void UIController::OnBackButtonClicked() {
    // With no menu to go back to yet, back leaves the app.
    world().RequestQuit();
}

float UIController::canvasScaler() const { return canvas ? canvas->scaleFactor() : 1.0f; }

engine::Vec2 UIController::canvasReferenceResolution() const { return canvas ? canvas->referenceResolution : engine::Vec2{}; }

}  // namespace quenlit
