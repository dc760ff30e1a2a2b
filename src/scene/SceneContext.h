// What the screen builders share while the scene is put together: the World, the
// switched-off scene root, the canvas and the objects screens wire themselves to.
#pragma once

namespace engine {
class Camera;
class Canvas;
class GameObject;
class World;
}  // namespace engine

namespace quenlit {

class GameController;

struct SceneContext {
    engine::World* world = nullptr;
    engine::GameObject* sceneRoot = nullptr;   // inactive while building
    engine::GameObject* canvas = nullptr;      // the UI canvas object
    engine::GameObject* managers = nullptr;    // app-wide behaviours live here
    engine::GameObject* board = nullptr;       // the board's containers
    engine::Camera* camera = nullptr;
    GameController* gameController = nullptr;
};

// One builder per screen family, each in its own source file. They add their panels
// (switched off) under the canvas in this order, so later ones draw on top.
void BuildMenuScreens(SceneContext& ctx);      // the main menu
void BuildSetupScreen(SceneContext& ctx);      // game setup
void BuildInfoScreens(SceneContext& ctx);      // settings, information
void BuildFeedbackScreen(SceneContext& ctx);   // the feedback form
void BuildChat(SceneContext& ctx);             // the in-match chat, over the setup and game screens
void BuildBluetoothScreen(SceneContext& ctx);  // the Bluetooth connection screen
void BuildWifiScreen(SceneContext& ctx);       // the Wi-Fi Direct connection screen
void BuildOnlineScreen(SceneContext& ctx);     // online play through the games service
void BuildDialogs(SceneContext& ctx);          // quit-the-app, quit-to-menu, no-internet
void BuildMatchDialogs(SceneContext& ctx);     // connection problem, host connection info
void BuildColorPicker(SceneContext& ctx);      // the colour wheel
void BuildMultiplayerColorPicker(SceneContext& ctx);  // the participant colour palette
void BuildEffects(SceneContext& ctx);          // fireworks and decorations
void BuildOnlineInvitationDialog(SceneContext& ctx);  // an invitation, over any screen
void BuildGamesServiceScreens(SceneContext& ctx);  // the games service's client and its own screens
void BuildToast(SceneContext& ctx);            // toasts, above everything

}  // namespace quenlit
