/*
 * Keeps a table of named operations through which text commands can drive the game's screens. Get
 * builds the one instance, whose constructor registers everything, partly by calling the
 * Add...Operations groups; Call then finds a name and runs its handler with the given words. The
 * handlers written out here check their words before they touch a screen, and return an empty
 * string when the call was made or a message that says why it was not. The helpers at the top turn
 * words into switches, numbers, colours and names.
 */
#include "scene/Operations.h"
#include "scene/OperationsKit.h"

#include <charconv>
#include <cstdint>

#include "core/GameController.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ParseInt.h"
#include "engine/Toggle.h"
#include "engine/Widgets.h"
#include "multiplayer/MultiplayerColorPicker.h"
#include "ui/ColorPicker.h"
#include "ui/FeedbackUI.h"
#include "ui/GameManager.h"
#include "ui/GameSetupUI.h"
#include "ui/GameUI.h"
#include "ui/InfoUI.h"
#include "ui/MainMenuUI.h"
#include "ui/NoInternetConnectionUI.h"
#include "ui/QuitGameUI.h"
#include "ui/QuitToMainMenuUI.h"
#include "ui/SettingsUI.h"
#include "ui/Toast.h"
#include "ui/UIController.h"
#include "util/FireworkSpawner.h"

namespace quenlit {

namespace {

// Accepts exactly "on" or "off" in lower case, and leaves out untouched when it fails.
bool ParseOnOff(const std::string& s, bool& out) {
    if (s != "on" && s != "off") return false;
    out = s == "on";
    return true;
}

// The words after the first, joined again: a name may hold spaces.
std::string Rest(const std::vector<std::string>& a) {
    // Skips the first word, which the callers have already read as a player number: "1", "Ann",
    // "Lee" gives "Ann Lee". With one word or none the result is empty, so the callers ask for at
    // least two.
    std::string text;
    for (std::size_t i = 1; i < a.size(); ++i) text += (i > 1 ? " " : "") + a[i];
    return text;
}

using engine::ParseInt;

// The whole word must be a number: "1.5" passes, while "1.5s", " 1.5", "+1.5" and an empty word
// fail. from_chars ignores the locale, so the decimal sign is a point on every device.
bool ParseFloat(const std::string& s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "RRGGBB" or "RRGGBBAA" in hexadecimal.
bool ParseColor(const std::string& s, engine::Color& out) {
    // The length decides the form. Six digits leave the fourth value at 255, which makes the
    // colour opaque.
    if (s.size() != 6 && s.size() != 8) return false;
    std::uint8_t v[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < s.size() / 2; ++i) {
        // Reads two digits at a time in base 16, so "FF8000" gives 255, 128 and 0, and then about
        // 1, 0.5 and 0. A pair that does not parse ends the function before out is written, so the
        // caller's colour survives a bad word.
        std::optional<std::uint8_t> byte = engine::ParseInt<std::uint8_t>(std::string_view(s).substr(2 * i, 2), 16);
        if (!byte) return false;
        v[i] = *byte;
    }
    out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
}

// Null when there is no controller or when it holds no spawner; both firework operations test for
// that. The lookup is repeated on every call, so no pointer is kept from one scene to the next.
FireworkSpawner* Fireworks() {
    GameController* gc = GameController::Instance();
    return gc ? gc->mFireworkSpawner : nullptr;
}

}  // namespace

// The menu, its dialogs, the setup, settings and information screens.
void Operations::AddShellOperations() {
    // The string is the name Call looks up, letter for letter. It is separate from the method
    // pointer, so renaming a method leaves the operation's name as it was until the string is
    // changed too.
    AddPlain<MainMenuUI, &MainMenuUI::Show>("MainMenuUI.Show");
    AddPlain<MainMenuUI, &MainMenuUI::Singleplayer>("MainMenuUI.Singleplayer");
    AddPlain<MainMenuUI, &MainMenuUI::Continue>("MainMenuUI.Continue");
    AddPlain<GameUI, &GameUI::Replay>("GameUI.Replay");
    AddPlain<GameUI, &GameUI::ReplayBack>("GameUI.ReplayBack");
    AddPlain<GameUI, &GameUI::ReplayPlay>("GameUI.ReplayPlay");
    AddPlain<GameUI, &GameUI::ReplayNext>("GameUI.ReplayNext");
    AddPlain<MainMenuUI, &MainMenuUI::OnlineGame>("MainMenuUI.OnlineGame");
    AddPlain<MainMenuUI, &MainMenuUI::BluetoothGame>("MainMenuUI.BluetoothGame");
    AddPlain<MainMenuUI, &MainMenuUI::WifiGame>("MainMenuUI.WifiGame");
    AddPlain<MainMenuUI, &MainMenuUI::Settings>("MainMenuUI.Settings");
    AddPlain<MainMenuUI, &MainMenuUI::SwitchSound>("MainMenuUI.SwitchSound");
    AddPlain<MainMenuUI, &MainMenuUI::OnlineGameSignIn>("MainMenuUI.OnlineGameSignIn");
    AddPlain<MainMenuUI, &MainMenuUI::Achievements>("MainMenuUI.Achievements");
    AddPlain<MainMenuUI, &MainMenuUI::Leaderboard>("MainMenuUI.Leaderboard");
    AddPlain<MainMenuUI, &MainMenuUI::MoreGames>("MainMenuUI.MoreGames");
    AddPlain<MainMenuUI, &MainMenuUI::AndroidShare>("MainMenuUI.AndroidShare");
    AddPlain<MainMenuUI, &MainMenuUI::Rate>("MainMenuUI.Rate");
    // "MainMenuUI.HandlePlayServicesConnectionChange on": as the games service reports it.
    Add("MainMenuUI.HandlePlayServicesConnectionChange", On<MainMenuUI>([](MainMenuUI& m, const std::vector<std::string>& a) {
            bool connected = false;
            // Order matters: the count guards a[0], and connected has a meaning only once
            // ParseOnOff has succeeded.
            if (a.size() != 1 || !ParseOnOff(a[0], connected)) return std::string("expects on or off");
            m.HandlePlayServicesConnectionChange(connected);
            return std::string();
        }));

    AddPlain<QuitGameUI, &QuitGameUI::Show>("QuitGameUI.Show");
    AddPlain<QuitGameUI, &QuitGameUI::Hide>("QuitGameUI.Hide");
    AddPlain<QuitGameUI, &QuitGameUI::QuitGame>("QuitGameUI.QuitGame");
    AddPlain<QuitToMainMenuUI, &QuitToMainMenuUI::Show>("QuitToMainMenuUI.Show");
    AddPlain<QuitToMainMenuUI, &QuitToMainMenuUI::Hide>("QuitToMainMenuUI.Hide");
    AddPlain<QuitToMainMenuUI, &QuitToMainMenuUI::QuitToMainMenu>("QuitToMainMenuUI.QuitToMainMenu");
    AddPlain<NoInternetConnectionUI, &NoInternetConnectionUI::Show>("NoInternetConnectionUI.Show");
    AddPlain<NoInternetConnectionUI, &NoInternetConnectionUI::Hide>("NoInternetConnectionUI.Hide");
    AddPlain<NoInternetConnectionUI, &NoInternetConnectionUI::RetryConnection>("NoInternetConnectionUI.RetryConnection");

    AddPlain<GameSetupUI, &GameSetupUI::Show>("GameSetupUI.Show");
    AddPlain<GameSetupUI, &GameSetupUI::Play>("GameSetupUI.Play");
    AddPlain<GameSetupUI, &GameSetupUI::AIToggleChanged>("GameSetupUI.AIToggleChanged");
    AddPlain<GameSetupUI, &GameSetupUI::Ready>("GameSetupUI.Ready");
    AddPlain<GameSetupUI, &GameSetupUI::BoardSizeChanged>("GameSetupUI.BoardSizeChanged");
    AddPlain<GameSetupUI, &GameSetupUI::BoardSizeDragEnd>("GameSetupUI.BoardSizeDragEnd");
    AddPlain<GameSetupUI, &GameSetupUI::BoardSizeRequestAccept>("GameSetupUI.BoardSizeRequestAccept");
    AddPlain<GameSetupUI, &GameSetupUI::BoardSizeRequestReject>("GameSetupUI.BoardSizeRequestReject");
    AddPlain<GameSetupUI, &GameSetupUI::ShowChangeBoardSizePanel>("GameSetupUI.ShowChangeBoardSizePanel");
    AddPlain<GameSetupUI, &GameSetupUI::HideChangeBoardSizePanel>("GameSetupUI.HideChangeBoardSizePanel");
    AddPlain<GameSetupUI, &GameSetupUI::HideBoardSizeRequestText>("GameSetupUI.HideBoardSizeRequestText");
    AddPlain<GameSetupUI, &GameSetupUI::SetBoardSizeSliderToCorrectValue>("GameSetupUI.SetBoardSizeSliderToCorrectValue");
    Add("GameSetupUI.SetBoardSizeSliderInteractable", On<GameSetupUI>([](GameSetupUI& g, const std::vector<std::string>& a) {
            bool v = false;
            if (a.size() != 1 || !ParseOnOff(a[0], v)) return std::string("expects on or off");
            g.SetBoardSizeSliderInteractable(v);
            return std::string();
        }));
    // "GameSetupUI.ChangePlayerColor 2": the colour button of player 1 or 2.
    for (bool online : {false, true}) {
        // The loop body runs twice, first for the plain methods and then for their online
        // counterparts, so both pairs check their words alike. The lambdas take online by value
        // because the loop variable is gone when they run.
        Add(online ? "GameSetupUI.ChangeOnlineGamePlayerColor" : "GameSetupUI.ChangePlayerColor",
            On<GameSetupUI>([online](GameSetupUI& g, const std::vector<std::string>& a) {
                int n = 0;
                // ParseInt fills n before the range test reads it. "0", "3" and "two" all get the
                // same message, and the setup screen receives nothing but 1 or 2.
                if (a.size() != 1 || !ParseInt(a[0], n) || (n != 1 && n != 2)) return std::string("expects player 1 or 2");
                online ? g.ChangeOnlineGamePlayerColor(n) : g.ChangePlayerColor(n);
                return std::string();
            }));
        // "GameSetupUI.SetPlayerName 1 Ann Lee": the player, then the name.
        Add(online ? "GameSetupUI.SetOnlineGamePlayerName" : "GameSetupUI.SetPlayerName",
            On<GameSetupUI>([online](GameSetupUI& g, const std::vector<std::string>& a) {
                int n = 0;
                // A name is required, so "1" alone is refused, while "1 Ann Lee" passes the player
                // 1 and the name "Ann Lee".
                if (a.size() < 2 || !ParseInt(a[0], n) || (n != 1 && n != 2)) return std::string("expects player 1 or 2 and a name");
                online ? g.SetOnlineGamePlayerName(n, Rest(a)) : g.SetPlayerName(n, Rest(a));
                return std::string();
            }));
    }

    AddPlain<SettingsUI, &SettingsUI::Show>("SettingsUI.Show");
    AddPlain<InfoUI, &InfoUI::Show>("InfoUI.Show");
}

// A local static is built on the first call, and C++ guarantees that this happens once even with
// several threads. The constructor and the groups it calls must not use Get themselves, because
// the instance is not finished at that point.
Operations& Operations::Get() {
    static Operations ops;
    return ops;
}

// An unknown name comes back as a message and not as an exception, and looking it up adds nothing
// to the table. Whatever a known handler returns is passed on unchanged.
std::string Operations::Call(const std::string& name, const std::vector<std::string>& args) const {
    auto it = mOps.find(name);
    if (it == mOps.end()) return "unknown operation " + name;
    return it->second(args);
}

// Copies the keys in the table's own order, so the caller's list is independent of the table.
std::vector<std::string> Operations::Names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : mOps) out.push_back(k);
    return out;
}

// The lambdas are stored here and run later, when Call is given their name. A new group of
// operations has to be called from here to become reachable.
Operations::Operations() {
    AddPlain<GameController, &GameController::StartGame>("GameController.StartGame");
    AddPlain<GameController, &GameController::Rematch>("GameController.Rematch");
    AddPlain<GameController, &GameController::Clear>("GameController.Clear");
    Add("GameController.OpponentSideClick", On<GameController>([](GameController& g, const std::vector<std::string>& a) {
            int id = 0;
            // Checks that there is one whole number and no more than that; whether a side with
            // this id exists is left to the controller.
            if (a.size() != 1 || !ParseInt(a[0], id)) return std::string("expects one side id");
            g.OpponentSideClick(id);
            return std::string();
        }));
    AddPlain<GameUI, &GameUI::Show>("GameUI.Show");
    AddPlain<GameUI, &GameUI::Rematch>("GameUI.Rematch");
    AddPlain<GameUI, &GameUI::Undo>("GameUI.Undo");
    AddPlain<GameUI, &GameUI::Hint>("GameUI.Hint");
    AddPlain<UIController, &UIController::OnBackButtonClicked>("UIController.OnBackButtonClicked");
    AddShellOperations();
    AddMatchOperations();
    AddBluetoothOperations();
    AddWifiOperations();
    AddGamesServiceOperations();
    AddOnlineOperations();

    // The colour wheel. Show opens it as the setup screen does (the result is logged as
    // the "colorpicker" event when it closes); Pick takes the colour under a screen pixel.
    Add("ColorPicker.Show", On<ColorPicker>([](ColorPicker& p, const std::vector<std::string>& a) {
            // White stands in when no colour is given. With one word, "FF0000" opens the wheel on
            // opaque red; a bad colour or a second word is refused before the wheel is shown.
            engine::Color start = engine::Color::White();
            if (a.size() > 1 || (a.size() == 1 && !ParseColor(a[0], start))) return std::string("expects an optional colour RRGGBB or RRGGBBAA");
            p.Show(start, [](engine::Color) {});
            return std::string();
        }));
    Add("ColorPicker.Pick", On<ColorPicker>([](ColorPicker& p, const std::vector<std::string>& a) {
            float x = 0, y = 0;
            // The words are checked before the wheel's state, so a malformed position gets this
            // message even while the wheel is closed. Fractions are allowed: "120 340.5" is a
            // valid position.
            if (a.size() != 2 || !ParseFloat(a[0], x) || !ParseFloat(a[1], y)) return std::string("expects a screen position x y in pixels");
            if (!p.isOpen()) return std::string("the colour wheel is not open");
            p.PickAt({x, y});
            return std::string();
        }));
    AddPlain<ColorPicker, &ColorPicker::Confirm>("ColorPicker.Confirm");
    AddPlain<ColorPicker, &ColorPicker::Cancel>("ColorPicker.Cancel");

    // The participant palette. Show opens it at an index as the setup screen does (the
    // result is logged as the "participantcolor" event when it closes); Pick presses the
    // swatch of an index as a finger would, so a taken row refuses it.
    Add("MultiplayerColorPicker.Show", On<MultiplayerColorPicker>([](MultiplayerColorPicker& p, const std::vector<std::string>& a) {
            int index = 0;
            // The index is checked for being a number, not for its range; it goes to the picker as
            // it is.
            if (a.size() != 1 || !ParseInt(a[0], index)) return std::string("expects a colour index");
            p.Show(index, [](int, engine::Color) {});
            return std::string();
        }));
    Add("MultiplayerColorPicker.Pick", On<MultiplayerColorPicker>([](MultiplayerColorPicker& p, const std::vector<std::string>& a) {
            int index = 0;
            if (a.size() != 1 || !ParseInt(a[0], index)) return std::string("expects a colour index");
            if (!p.isOpen()) return std::string("the participant colour picker is not open");
            // Relies on the names BuildSwatch gives its cells: 7 looks for "Color7". Cells are
            // numbered from 1, so 0 or an index past the last colour finds nothing and ends in the
            // "no colour" message.
            engine::GameObject* go = p.panel->FindDeep("Color" + std::to_string(index));
            auto* toggle = go ? go->GetComponent<engine::Toggle>() : nullptr;
            if (!toggle) return std::string("no colour ") + a[0];
            // Tested here so that the caller learns why nothing happens. The press itself goes
            // through the toggle and not straight to the picker, so the toggle group and the
            // listeners take part as they do for a touch.
            if (!toggle->interactable) return std::string("colour ") + a[0] + " is taken";
            toggle->OnClick();
            return std::string();
        }));
    Add("MultiplayerColorPicker.DisableRow", On<MultiplayerColorPicker>([](MultiplayerColorPicker& p, const std::vector<std::string>& a) {
            int row = 0;
            if (a.size() != 1 || !ParseInt(a[0], row)) return std::string("expects a row number");
            p.DisableRow(row);
            return std::string();
        }));
    AddPlain<MultiplayerColorPicker, &MultiplayerColorPicker::EnableAllRows>("MultiplayerColorPicker.EnableAllRows");
    AddPlain<MultiplayerColorPicker, &MultiplayerColorPicker::Confirm>("MultiplayerColorPicker.Confirm");
    AddPlain<MultiplayerColorPicker, &MultiplayerColorPicker::Cancel>("MultiplayerColorPicker.Cancel");

    // The firework show, as the scene starts it after a win: for a number of seconds, or
    // until stopped.
    Add("FireworkSpawner.StartFirework", [](const std::vector<std::string>& a) {
        // Looked up through the controller, which holds the spawner, so this handler does without
        // On and reports a missing show itself.
        FireworkSpawner* f = Fireworks();
        if (!f) return std::string("no firework show in this scene");
        float seconds = 0;
        // One duration at most, and it must be above zero: "2.5" passes, while "0", "-1" and "abc"
        // are refused. Without a word seconds stays 0, so the choice below goes by the empty list
        // and not by the number.
        if (a.size() > 1 || (a.size() == 1 && (!ParseFloat(a[0], seconds) || seconds <= 0))) return std::string("expects an optional duration in seconds");
        if (a.empty())
            f->StartFirework();
        else
            f->StartFirework(seconds);
        return std::string();
    });
    Add("FireworkSpawner.StopFirework", [](const std::vector<std::string>& a) {
        // A missing show is reported before surplus words are, so in a scene without one the
        // answer is the same whatever follows the name.
        FireworkSpawner* f = Fireworks();
        if (!f) return std::string("no firework show in this scene");
        if (!a.empty()) return std::string("takes no arguments");
        f->StopFirework();
        return std::string();
    });
    AddPlain<FeedbackUI, &FeedbackUI::Show>("FeedbackUI.Show");
    AddPlain<FeedbackUI, &FeedbackUI::Hide>("FeedbackUI.Hide");
    // As the send button: nothing while it is switched off (a post is under way).
    Add("FeedbackUI.Send", On<FeedbackUI>([](FeedbackUI& f, const std::vector<std::string>& a) {
            if (!a.empty()) return std::string("takes no arguments");
            // Follows the form's structure: the panel's first child, then "Buttons/PositiveButton"
            // inside it. The child count is tested before GetChild(0), and any missing step leaves
            // null, which becomes the message below. Renaming or reordering those objects breaks
            // this operation.
            engine::GameObject* go = f.panel && f.panel->childCount() > 0 ? f.panel->GetChild(0)->Find("Buttons/PositiveButton") : nullptr;
            auto* button = go ? go->GetComponent<engine::Button>() : nullptr;
            if (!button) return std::string("the form has no send button");
            // Pressing the button and not calling the form lets the button's own state decide. The
            // result is empty even when the press had no effect, so it does not prove that
            // anything was sent.
            button->Click();
            return std::string();
        }));
    AddPlain<GameManager, &GameManager::TestInternetConnection>("GameManager.TestInternetConnection");
    AddPlain<GameManager, &GameManager::CheckForUnsentErrors>("GameManager.CheckForUnsentErrors");
    // "Toast.Show 1 Some text": the duration type, then the text.
    Add("Toast.Show", On<Toast>([](Toast& t, const std::vector<std::string>& a) {
            int type = 0;
            // The type has to be a number, but its range is not checked here. Two words at least
            // guarantee that a[1] exists.
            if (a.size() < 2 || !ParseInt(a[0], type)) return std::string("expects a duration type and a text");
            std::string text = a[1];
            // Starts at the third word because the second is already in the text: "1", "Some",
            // "text" gives "Some text".
            for (std::size_t i = 2; i < a.size(); ++i) text += " " + a[i];
            // The order is reversed here: the operation takes the type first, so that the text can
            // run to the end, while the method takes the text first.
            t.Show(text, type);
            return std::string();
        }));
}

}  // namespace quenlit
