// The no-internet dialog: its retry button starts a connectivity test and shows a
// progress mark while the test runs. When the result arrives the button is usable
// again; a test that reached the internet closes the dialog.
#pragma once

#include "engine/Behaviour.h"

namespace engine {
class GameObject;
}

namespace quenlit {

class NoInternetConnectionUI : public engine::Behaviour {
public:
    static NoInternetConnectionUI* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;

    void Show();
    void Hide();
    void RetryConnection();

    // The dialog; "RetryButton" with its progress mark "Image" inside.
    engine::GameObject* panel = nullptr;

private:
    void HandleInternetConnectionStatusChanged(bool isConnected);
    void SetRetrying(bool retrying);
    bool mRetrying = false;
};

}  // namespace quenlit
