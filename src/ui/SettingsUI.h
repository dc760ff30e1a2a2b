// The settings screen. Its controls are scene controls that act at once (the sound
// switch goes through the main menu's switch, so both show the same state); leaving it
// with the back key writes the preferences to disk.
#pragma once

#include "engine/Behaviour.h"

namespace engine {
class GameObject;
}

namespace quenlit {

class SettingsUI : public engine::Behaviour {
public:
    static SettingsUI* Instance();
    void Awake() override;
    void OnDestroy() override;

    void Show();

    engine::GameObject* panel = nullptr;
};

}  // namespace quenlit
