#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "multiplayer/Multiplayer.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/StackLayout.h"
#include "scene/UiKit.h"
#include "util/Rotate.h"

namespace quenlit {

namespace {

using engine::GameObject;
using engine::Text;

// A shaded overlay with an opaque card in the middle: the dialogs' common frame. The
// card is the panel's first child, which is where the match looks for its content.
GameObject* Overlay(GameObject& canvas, const std::string& name, const std::string& title, engine::Vec2 size) {
    GameObject* panel = ui::Panel(canvas, name, style::kDialogShade);
    GameObject* card = ui::Card(*panel, "Dialog", {0.5f, 0.5f}, {0, 0}, size);
    ui::Fill(*card, engine::Color::White(), engine::Image::Shape::RoundedRect, style::kCardRadius);
    Text* heading = ui::Label(*card, "Title", title, 60, Text::Anchor::MiddleCenter, true);
    heading->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -40}, {size.x - 80, 100});
    panel->SetActive(false);
    return panel;
}

// One row of the host's list: the participant's name (shown as plain text, it comes from
// the peer), a turning mark while we wait for it and a tick once it answered.
void BuildParticipantRow(GameObject& row) {
    row.rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, 0}, {820, 110});
    Text* name = row.AddComponent<Text>();
    name->text = "";
    name->richText = false;
    name->fontSize = 46;
    name->color = style::kInk;
    name->alignment = Text::Anchor::MiddleLeft;

    GameObject* spinner = ui::ProgressMark(row, "Spinner");
    spinner->rectTransform().SetAnchored({1, 0.5f}, {1, 0.5f}, {-10, 0}, {80, 80});
    spinner->AddComponent<Rotate>();

    GameObject* image = ui::Node(row, "Image");
    image->rectTransform().SetAnchored({1, 0.5f}, {1, 0.5f}, {-10, 0}, {80, 80});
    ui::Fill(*image, engine::Color::Clear())->raycastTarget = false;
    Text* tick = ui::Label(*image, "Tick", "\u2713", 64, Text::Anchor::MiddleCenter, true);
    tick->color = style::kButton;
    image->SetActive(false);
}

}  // namespace

// The match's own dialogs: the connection problem (who we are waiting for) and the host's
// check of every participant. Both sit over the setup and game screens.
void BuildMatchDialogs(SceneContext& ctx) {
    Multiplayer* mp = ctx.managers ? ctx.managers->GetComponent<Multiplayer>() : nullptr;

    GameObject* problem = Overlay(*ctx.canvas, "ConnectionProblemPanel", "Connection problem", {980, 520});
    GameObject* problemCard = problem->GetChild(0);
    Text* problemText = ui::Label(*problemCard, "Text", "", 46, Text::Anchor::MiddleCenter);
    problemText->richText = false;  // it names peers
    problemText->color = style::kMutedInk;
    problemText->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -160}, {900, 200});
    GameObject* problemMark = ui::ProgressMark(*problemCard, "Spinner");
    problemMark->rectTransform().SetAnchored({0.5f, 0}, {0.5f, 0}, {0, 50}, {100, 100});
    problemMark->AddComponent<Rotate>();

    GameObject* info = Overlay(*ctx.canvas, "HostConnectionInfoPanel", "Checking connections", {980, 900});
    GameObject* infoCard = info->GetChild(0);
    GameObject* rows = ui::Node(*infoCard, "Participants");
    ui::Stretch(*rows, {0, 0}, {1, 1}, 60, 60, 60, 160);
    rows->AddComponent<StackLayout>()->spacing = 20;

    if (mp) {
        mp->connectionProblemPanel = problem;
        mp->hostConnectionInfoPanel = info;
        mp->participantInfoTemplate = engine::Prefab("ParticipantInfo", BuildParticipantRow);
    }
}

}  // namespace quenlit
