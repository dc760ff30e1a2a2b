#include "engine/GameObject.h"
#include "engine/InputField.h"
#include "engine/Widgets.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/UiKit.h"
#include "ui/FeedbackUI.h"

namespace quenlit {

namespace {
using engine::GameObject;
using engine::Text;
}  // namespace

// The feedback form is a dialog over whatever screen opened it. Its behaviour sits on the
// always-active canvas, so FeedbackUI::Instance() exists before the form is first shown.
// FeedbackUI places the rows for the screen's orientation when it opens.
void BuildFeedbackScreen(SceneContext& ctx) {
    GameObject* panel = ui::Panel(*ctx.canvas, "FeedbackUI", style::kDialogShade);
    GameObject* card = ui::Card(*panel, "Dialog", {0.5f, 0.5f}, {0, 0}, {960, 960});
    // Opaque: the menu's large title would show through a see-through card.
    ui::Fill(*card, engine::Color::White(), engine::Image::Shape::RoundedRect, style::kCardRadius);

    ui::Label(*card, "Title", "Feedback", 64, Text::Anchor::MiddleCenter, true);
    Text* info = ui::Label(*card, "InfoText",
                           "Tell us what you like, what you miss or what went wrong. Leave your e-mail address if you would like an answer.",
                           40, Text::Anchor::MiddleCenter);
    info->color = style::kMutedInk;

    engine::InputField* email = ui::TextInput(*card, "EmailInputField", "E-mail (optional)");
    email->contentType = engine::InputField::ContentType::EmailAddress;
    email->textComponent->color = engine::Color::Black();

    engine::InputField* message = ui::TextInput(*card, "FeedbackInputField", "Your message");
    // A message runs over several lines: start it at the top left and let it wrap.
    for (Text* t : {message->textComponent, message->placeholder}) {
        t->alignment = Text::Anchor::UpperLeft;
        ui::Stretch(t->gameObject(), {0, 0}, {1, 1}, 36, 24, 36, 28);
    }
    message->textComponent->color = engine::Color::Black();

    GameObject* buttons = ui::Node(*card, "Buttons");
    engine::Button* close = ui::TextButton(*buttons, "NegativeButton", "Close", ui::ButtonStyle::Secondary, [] {
        if (FeedbackUI* f = FeedbackUI::Instance()) f->Hide();
    });
    ui::Stretch(close->gameObject(), {0, 0}, {0.5f, 1}, 0, 0, 20, 0);
    engine::Button* send = ui::TextButton(*buttons, "PositiveButton", "Send", ui::ButtonStyle::Primary, [] {
        if (FeedbackUI* f = FeedbackUI::Instance()) f->SendFeedback();
    });
    ui::Stretch(send->gameObject(), {0.5f, 0}, {1, 1}, 20, 0, 0, 0);
    panel->SetActive(false);

    auto* form = ctx.canvas->AddComponent<FeedbackUI>();
    form->panel = panel;
}

}  // namespace quenlit
