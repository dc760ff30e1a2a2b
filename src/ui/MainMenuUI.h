// The first screen: picks the game type (and for networked play the technology) and
// leads to the other screens. It carries the sound switch (two icons), the games-service
// sign-in button and the store links, and keeps its panels above the advertising banner.
#pragma once

#include <array>
#include <string>

#include "engine/Behaviour.h"
#include "engine/PixelImage.h"

namespace engine {
class GameObject;
}

namespace quenlit {

class MainMenuUI : public engine::Behaviour {
public:
    static MainMenuUI* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void Show();
    void Singleplayer();
    // Goes on with the one-device game saved after its last side (the menu offers it only
    // when there is one).
    void Continue();
    void OnlineGame();
    void BluetoothGame();
    void WifiGame();
    void Settings();
    void SwitchSound();
    void OnlineGameSignIn();
    void Achievements();
    void Leaderboard();
    void MoreGames();
    void AndroidShare();
    void Rate();
    void HandlePlayServicesConnectionChange(bool connected);

    // The menu; "MenuPanel", "BottomPanel", "FBPanel", "SoundButton" and
    // "TopPanel"/"SignInButton" inside.
    engine::GameObject* panel = nullptr;
    // Shown on the sound button: 0 while sound is on, 1 while it is off.
    std::array<engine::PixelImageRef, 2> mSoundSprite;

private:
    // Shows the Continue button (above the modes) or takes it away.
    void OfferContinue(bool offer);
    void HandleAdBannerVisibilityChange();
    void HandleScreenOrientationChanged();
    void ShowSoundSprite(bool soundOn);
    void SetSignInBusy(bool busy);
    void ShowNotSignedIn();
    void OpenStorePage(const std::string& url, const char* eventName);
    engine::GameObject* Child(const char* name) const;
};

}  // namespace quenlit
