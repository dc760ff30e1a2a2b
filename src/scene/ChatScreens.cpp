#include "engine/GameObject.h"
#include "engine/ScrollRect.h"
#include "engine/Widgets.h"
#include "multiplayer/Chat.h"
#include "scene/OrientationLayout.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/UiKit.h"

namespace quenlit {

namespace {

using engine::GameObject;
using engine::Text;

template <void (Chat::*Method)()>
void Call() {
    if (Chat* chat = Chat::Instance()) (chat->*Method)();
}

}  // namespace

// The in-match chat: a round button in the lower-right corner and, when open, the
// conversation with the input line under it: upright in the lower part of the screen
// under the button, turned over all of the screen but its header (200 units, the
// screens' headers and the game's bar), with the button in its upper-right corner
// beside the lines. The root itself takes no presses, so the setup and game screens
// under it stay usable.
void BuildChat(SceneContext& ctx) {
    GameObject* root = ui::Node(*ctx.canvas, "Chat");
    auto* layout = root->AddComponent<OrientationLayout>();

    GameObject* panel = ui::Node(*root, "Panel");
    engine::RectTransform upright, turned;
    upright.SetStretch({0, 0}, {1, 0}, 30, 20, 30, 0);
    engine::SetY(upright.offsetMax, 680);
    turned.SetStretch({0, 0}, {1, 1}, 30, 20, 30, 200);
    layout->Add(panel, upright, turned);
    // Opaque, so the screen under it does not show through the lines.
    ui::Fill(*panel, engine::Color::White(), engine::Image::Shape::RoundedRect, style::kCardRadius);

    engine::ScrollRect* scroll = ui::ScrollView(*panel, "ScrollView");
    upright.SetStretch({0, 0}, {1, 1}, 30, 170, 30, 30);
    turned.SetStretch({0, 0}, {1, 1}, 30, 170, 170, 30);
    layout->Add(&scroll->gameObject(), upright, turned);
    scroll->autoLayout = false;  // the conversation is one growing text
    GameObject* content = scroll->content;
    Text* conversation = content->AddComponent<Text>();
    conversation->richText = false;  // peers' lines are shown as typed
    conversation->fontSize = 38;
    conversation->color = style::kInk;
    conversation->alignment = Text::Anchor::UpperLeft;
    conversation->raycastTarget = true;  // a drag over the lines scrolls them

    // The input line: a framed text; a press on it opens the keyboard.
    GameObject* frame = ui::Node(*panel, "InputFrame");
    ui::Stretch(*frame, {0, 0}, {1, 0}, 30, 30, 220, 0);
    engine::SetY(frame->rectTransform().offsetMax, 150);
    ui::Fill(*frame, style::kFieldBorder, engine::Image::Shape::RoundedRect, 24)->raycastTarget = false;
    Text* input = ui::Label(*panel, "Text", Chat::PLACEHOLDER, 44, Text::Anchor::MiddleLeft);
    ui::Stretch(input->gameObject(), {0, 0}, {1, 0}, 60, 30, 250, 0);
    engine::SetY(input->gameObject().rectTransform().offsetMax, 150);
    input->richText = false;
    input->raycastTarget = true;
    input->gameObject().AddComponent<engine::Button>()->AddListener(Call<&Chat::ShowTouchKeyboard>);
    engine::Button* send = ui::TextButton(*panel, "SendButton", "Send", ui::ButtonStyle::Primary, Call<&Chat::SendMessage>);
    send->gameObject().rectTransform().SetAnchored({1, 0}, {1, 0}, {-30, 30}, {170, 120});
    panel->SetActive(false);

    GameObject* button = ui::Node(*root, "ChatButton");
    button->rectTransform().SetAnchored({1, 0}, {0.5f, 0.5f}, Chat::CLOSED_BUTTON_POSITION, {110, 110});
    ui::Fill(*button, engine::Color::Black(), engine::Image::Shape::Circle);
    button->AddComponent<engine::Button>()->AddListener(Call<&Chat::SwitchVisibility>);
    Text* glyph = ui::Label(*button, "Glyph", "\u2026", 60, Text::Anchor::MiddleCenter, true);
    glyph->color = engine::Color::White();

    root->SetActive(false);
    ctx.canvas->AddComponent<Chat>()->panel = root;
}

}  // namespace quenlit
