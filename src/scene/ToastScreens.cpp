#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/ToastPlacement.h"
#include "scene/UiKit.h"
#include "ui/Toast.h"

namespace quenlit {

namespace {
constexpr engine::Color kToastFill{0.13f, 0.14f, 0.17f, 0.94f};
}  // namespace

// The toast lives on the always-active canvas so its timer runs while its panel is off.
// The panel stretches over the screen (navigation lifts its lower edge above a banner)
// and takes no presses, so the screen under a toast stays usable; its bubble keeps off
// the controls there.
void BuildToast(SceneContext& ctx) {
    using engine::Text;
    engine::GameObject* panel = ui::Panel(*ctx.canvas, "ToastPanel");
    engine::GameObject* bubble = ui::Node(*panel, "Toast");
    bubble->rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 150}, {940, 170});
    ui::Fill(*bubble, kToastFill, engine::Image::Shape::RoundedRect, 48)->raycastTarget = false;
    Text* text = ui::Label(*bubble, "Text", "", 46, Text::Anchor::MiddleCenter);
    ui::Stretch(text->gameObject(), {0, 0}, {1, 1}, 44, 16, 44, 16);
    text->color = engine::Color::White();
    // A toast may carry a peer's name: shown as typed, never read as markup.
    text->richText = false;
    panel->AddComponent<ToastPlacement>()->bubble = bubble;
    panel->SetActive(false);

    auto* toast = ctx.canvas->AddComponent<Toast>();
    toast->panel = panel;
}

}  // namespace quenlit
