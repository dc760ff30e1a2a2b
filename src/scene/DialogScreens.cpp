/*
 * Builds the quit, leave and no-connection dialogs from one helper and ties each to its behaviour.
 * Dialog creates the hidden panel and returns its two buttons without any action. BuildDialogs
 * then adds the listeners and hands the panel to a behaviour component on the canvas. The
 * listeners look that behaviour up when pressed, so they can be added before the component exists,
 * and a press does nothing if there is none.
 */
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/UiKit.h"
#include "ui/NoInternetConnectionUI.h"
#include "ui/QuitGameUI.h"
#include "ui/QuitToMainMenuUI.h"

namespace quenlit {

namespace {

using engine::GameObject;
using engine::Text;

// Points at the buttons inside the built panel, so the caller can attach listeners without
// searching for them by name.
struct DialogButtons {
    engine::Button* negative;
    engine::Button* positive;
};

// A shaded overlay with a card: title, message, and a button on each side, the
// confirming one on the right.
DialogButtons Dialog(GameObject& canvas, const std::string& name, const std::string& titleText, const std::string& message,
                     const std::string& negativeName, const std::string& negative, const std::string& positiveName, const std::string& positive,
                     ui::ButtonStyle positiveStyle, GameObject*& panelOut) {
    GameObject* panel = ui::Panel(canvas, name, style::kDialogShade);
    GameObject* card = ui::Card(*panel, "Dialog", {0.5f, 0.5f}, {0, 0}, {980, 560});
    // Opaque, so the board under a dialog does not show through its text.
    ui::Fill(*card, engine::Color::White(), engine::Image::Shape::RoundedRect, style::kCardRadius);
    Text* title = ui::Label(*card, "Title", titleText, 64, Text::Anchor::MiddleCenter, true);
    // Measured from the card's top, the title covers 50 to 150 and the message 165 to 325. The
    // button row ends 50 above the bottom of the 560-unit card, so kButtonHeight has to stay below
    // 185 or the row runs into the message.
    title->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -50}, {900, 100});
    Text* body = ui::Label(*card, "Message", message, 46, Text::Anchor::MiddleCenter);
    body->color = style::kMutedInk;
    body->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -165}, {900, 160});
    GameObject* buttons = ui::Node(*card, "Buttons");
    buttons->rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 50}, {900, style::kButtonHeight});
    engine::Button* no = ui::TextButton(*buttons, negativeName, negative, ui::ButtonStyle::Secondary);
    // Each button stops 18 units short of the middle, which leaves a gap of 36 and makes both 432
    // wide in the 900-unit row.
    ui::Stretch(no->gameObject(), {0, 0}, {0.5f, 1}, 0, 0, 18, 0);
    engine::Button* yes = ui::TextButton(*buttons, positiveName, positive, positiveStyle);
    ui::Stretch(yes->gameObject(), {0.5f, 0}, {1, 1}, 18, 0, 0, 0);
    // Hidden from the start, so building the scene shows no dialog.
    panel->SetActive(false);
    panelOut = panel;
    return {no, yes};
}

}  // namespace

// The dialogs live over every screen; their behaviours sit on the always-active canvas.
void BuildDialogs(SceneContext& ctx) {
    // Shared by all three dialogs: each Dialog call overwrites it, so a behaviour must be given
    // its panel before the next call.
    GameObject* panel = nullptr;
    DialogButtons quit = Dialog(*ctx.canvas, "QuitGameUI", "Quit the game?", "Your settings are kept for next time.", "CancelButton", "Cancel",
                                "QuitButton", "Quit", ui::ButtonStyle::Danger, panel);
    quit.negative->AddListener([] {
        if (QuitGameUI* d = QuitGameUI::Instance()) d->Hide();
    });
    quit.positive->AddListener([] {
        if (QuitGameUI* d = QuitGameUI::Instance()) d->QuitGame();
    });
    ctx.canvas->AddComponent<QuitGameUI>()->panel = panel;

    DialogButtons leave = Dialog(*ctx.canvas, "QuitToMainMenuUI", "Leave this game?", "The board will be cleared.", "KeepPlayingButton",
                                 "Keep playing", "LeaveButton", "Leave", ui::ButtonStyle::Danger, panel);
    leave.negative->AddListener([] {
        if (QuitToMainMenuUI* d = QuitToMainMenuUI::Instance()) d->Hide();
    });
    leave.positive->AddListener([] {
        if (QuitToMainMenuUI* d = QuitToMainMenuUI::Instance()) d->QuitToMainMenu();
    });
    ctx.canvas->AddComponent<QuitToMainMenuUI>()->panel = panel;

    // Retry is styled Primary rather than Danger, as it discards nothing.
    DialogButtons retry = Dialog(*ctx.canvas, "NoInternetConnectionUI", "No internet connection", "Check your connection and try again.",
                                 "CloseButton", "Close", "RetryButton", "Retry", ui::ButtonStyle::Primary, panel);
    retry.negative->AddListener([] {
        if (NoInternetConnectionUI* d = NoInternetConnectionUI::Instance()) d->Hide();
    });
    retry.positive->AddListener([] {
        if (NoInternetConnectionUI* d = NoInternetConnectionUI::Instance()) d->RetryConnection();
    });
    // The progress mark turns beside the label while a test runs.
    GameObject* mark = ui::ProgressMark(retry.positive->gameObject(), "Image");
    // Hung from the button's right edge, the mark covers 24 to 114 units in from it, level with
    // the label's middle.
    mark->rectTransform().SetAnchored({1, 0.5f}, {1, 0.5f}, {-24, 0}, {90, 90});
    mark->SetActive(false);
    // Takes the panel from the latest Dialog call, so this line has to stay after the retry dialog
    // is built.
    ctx.canvas->AddComponent<NoInternetConnectionUI>()->panel = panel;
}

}  // namespace quenlit
