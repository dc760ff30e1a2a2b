#include "ui/QuitGameUI.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "services/Analytics.h"

namespace quenlit {

QuitGameUI* QuitGameUI::Instance() { return engine::World::Current().Instance<QuitGameUI>(); }
void QuitGameUI::Awake() { world().RegisterInstance(this); }
void QuitGameUI::OnDestroy() { world().UnregisterInstance(this); }

void QuitGameUI::Show() {
    if (panel) panel->SetActive(true);
}

void QuitGameUI::Hide() {
    if (panel) panel->SetActive(false);
}

void QuitGameUI::QuitGame() {
    Analytics::LogEvent("QuitGame", "Clicked", "");
    // The front end ends the frame loop and gives every object its quit call.
    world().RequestQuit();
}

}  // namespace quenlit
