/*
 * Drives the no-internet dialog as a small two-state machine held in mRetrying. RetryConnection
 * enters the retrying state and asks GameManager for a test; the connection status event, received
 * while this object is enabled, leaves it again and closes the dialog on success.
 */
#include "ui/NoInternetConnectionUI.h"

#include "core/EventHandler.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "ui/GameManager.h"

namespace quenlit {

NoInternetConnectionUI* NoInternetConnectionUI::Instance() { return engine::World::Current().Instance<NoInternetConnectionUI>(); }
void NoInternetConnectionUI::Awake() { world().RegisterInstance(this); }
void NoInternetConnectionUI::OnDestroy() { world().UnregisterInstance(this); }

void NoInternetConnectionUI::OnEnable() {
    EventHandler::onInternetConnectionStatusChanged().Subscribe(Bind<&NoInternetConnectionUI::HandleInternetConnectionStatusChanged>(this));
}

void NoInternetConnectionUI::OnDisable() {
    EventHandler::onInternetConnectionStatusChanged().Unsubscribe(Bind<&NoInternetConnectionUI::HandleInternetConnectionStatusChanged>(this));
}

void NoInternetConnectionUI::Show() {
    if (panel) panel->SetActive(true);
}

void NoInternetConnectionUI::Hide() {
    if (panel) panel->SetActive(false);
    // Only the progress mark is reset here. mRetrying and the button stay as they are, so a result
    // arriving after the dialog was closed still makes the button usable.
    if (engine::GameObject* mark = panel ? panel->FindDeep("RetryButton") : nullptr)
        if (engine::GameObject* image = mark->Find("Image")) image->SetActive(false);
}

void NoInternetConnectionUI::SetRetrying(bool retrying) {
    mRetrying = retrying;
    engine::GameObject* button = panel ? panel->FindDeep("RetryButton") : nullptr;
    if (!button) return;
    if (engine::GameObject* image = button->Find("Image")) image->SetActive(retrying);
    if (auto* b = button->GetComponent<engine::Button>()) b->interactable = !retrying;
}

void NoInternetConnectionUI::RetryConnection() {
    // The state is set before the test starts, because a result reported during the call would
    // otherwise be dropped by the mRetrying check.
    SetRetrying(true);
    if (GameManager* gm = GameManager::Instance()) gm->TestInternetConnection();
}

// Without this the retry button would stay switched off after its first use.
void NoInternetConnectionUI::HandleInternetConnectionStatusChanged(bool isConnected) {
    // Status changes that arrive while no retry is pending leave the dialog alone.
    if (!mRetrying) return;
    SetRetrying(false);
    if (isConnected) Hide();
}

}  // namespace quenlit
