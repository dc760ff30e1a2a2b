/*
 * Builds the game setup panel from a board size block and two faces, one for a game on this device
 * and one for a networked match, and leaves the panel switched off. BuildSetupScreen creates the
 * panel with a single OrientationLayout, passes both to the face builders and adds GameSetupUI at
 * the end. The face builders mostly register two rectangles per control, which the layout applies
 * when the panel is enabled or the device turns. The callbacks made here look GameSetupUI up when
 * they fire, because they are created before it exists.
 */
#include "core/GameController.h"
#include "engine/GameObject.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "engine/ToggleGroup.h"
#include "engine/Widgets.h"
#include "scene/OrientationLayout.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/UiKit.h"
#include "ui/GameSetupUI.h"

namespace quenlit {

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Text;
using engine::Vec2;

using ui::At;

// Rows hang from the upper edge of their panel: upright in one column, turned in two.
// The turned columns fit a canvas of 1640 units across (a 4:3 screen held sideways).
constexpr float kLeft = 0.25f, kRight = 0.75f;
// The pivot is the row's upper middle, so top counts downwards from the parent's edge and x shifts
// the row from its column's centre. On 1640 units kLeft lies at 410, so Row(kLeft, 230, {780,
// 130}, 10) spans 30 to 810, inside the left half of 820.
RectTransform Row(float column, float top, Vec2 size, float x = 0) { return At({column, 1}, {0.5f, 1}, {x, -top}, size); }

template <class F>
std::function<void()> Setup(F f) {
    // Only f is captured, never the screen; a tap while no GameSetupUI exists does nothing.
    return [f] {
        if (GameSetupUI* s = GameSetupUI::Instance()) f(*s);
    };
}

// A button showing a player's colour in its first child; a tap opens the colour wheel.
GameObject* ColorButton(GameObject& parent, const std::string& name, std::function<void()> onClick) {
    GameObject* go = ui::Node(parent, name);
    ui::Fill(*go, style::kSecondary, engine::Image::Shape::RoundedRect, style::kButtonRadius);
    go->AddComponent<engine::Button>()->AddListener(std::move(onClick));
    // The swatch has to be created before the label to remain the first child. It covers 22 to 106
    // from the left edge, which is why the label starts at 124, and it takes no raycasts so that
    // taps on it reach the button.
    GameObject* swatch = ui::Node(*go, "Swatch");
    swatch->rectTransform().SetAnchored({0, 0.5f}, {0, 0.5f}, {22, 0}, {84, 84});
    ui::Fill(*swatch, engine::Color::White(), engine::Image::Shape::Circle)->raycastTarget = false;
    Text* label = ui::Label(*go, "Text", "Colour", 42, Text::Anchor::MiddleLeft, true);
    ui::Stretch(label->gameObject(), {0, 0}, {1, 1}, 124, 0, 10, 0);
    return go;
}

// Back button and title in the space above a face's upper edge.
void Header(GameObject& face, const std::string& title) {
    GameObject* header = ui::BackHeader(face, title);
    // Anchored to the upper edge with offsets 10 to 180, the header lies outside the face. Rows
    // can therefore count from the edge itself, but the face needs 180 free units above it.
    header->rectTransform().SetStretch({0, 1}, {1, 1});
    header->rectTransform().offsetMin = {0, 10};
    header->rectTransform().offsetMax = {0, 180};
}

Text* NameLabel(GameObject& parent, const std::string& name, const std::string& text) {
    Text* t = ui::Label(parent, name, text, 54, Text::Anchor::MiddleLeft, true);
    // A peer's name is shown as typed, never read as markup.
    t->richText = false;
    return t;
}

// This face stays switched on inside the panel. Its size text and slider go into sizePanel
// instead, so they do not vanish when the face is switched off.
void BuildSingleplayerPanel(GameObject& panel, GameObject& sizePanel, OrientationLayout& layout) {
    GameObject* single = ui::Node(panel, "SingleplayerPanel");

    Header(*single, "New game");

    auto* ai = ui::ToggleRow(*single, "AIToggle", "Play against the computer");
    ai->onValueChanged.push_back([](bool) {
        if (GameSetupUI* s = GameSetupUI::Instance()) s->AIToggleChanged();
    });
    // The size controls end at 115 + 120 = 235 upright and 105 + 120 = 225 turned, so this row
    // starts at 260 and 230. That holds as long as the size panel and the face share the same
    // upper edge.
    layout.Add(&ai->gameObject(), Row(0.5f, 260, {860, 130}), Row(kLeft, 230, {780, 130}, 10));

    // The computer's level, shown only while the computer plays, right under its switch.
    GameObject* levels = ui::Node(*single, "LevelToggleGroup");
    auto* levelGroup = levels->AddComponent<engine::ToggleGroup>();
    const char* levelTexts[] = {"Classic", "Hard", "Expert"};
    const float levelEdges[] = {0, 0.36f, 0.655f, 1};  // "Classic" is the widest word
    for (std::size_t i = 0; i < 3; ++i) {
        auto* t = ui::ToggleRow(*levels, std::string(levelTexts[i]) + "Toggle", levelTexts[i], levelGroup);
        // Neighbours share an edge, so there are no gaps: at 860 wide the three get about 310, 254
        // and 297 units.
        ui::Stretch(t->gameObject(), {levelEdges[i], 0}, {levelEdges[i + 1], 1}, 0, 0, 0, 0);
        if (i == 0) t->SetIsOn(true, false);
    }
    layout.Add(levels, Row(0.5f, 395, {860, 100}), Row(kLeft, 360, {820, 100}, 10));

    Text* startLabel = ui::Label(*single, "StartAsLabel", "Start as", 44, Text::Anchor::MiddleLeft);
    startLabel->color = style::kMutedInk;
    layout.Add(&startLabel->gameObject(), Row(0.5f, 505, {860, 55}), Row(kLeft, 480, {780, 60}, 10));
    GameObject* groupObject = ui::Node(*single, "StartAsToggleGroup");
    auto* group = groupObject->AddComponent<engine::ToggleGroup>();
    auto* first = ui::ToggleRow(*groupObject, "FirstToggle", "First", group);
    ui::Stretch(first->gameObject(), {0, 0}, {0.5f, 1}, 0, 0, 10, 0);
    auto* second = ui::ToggleRow(*groupObject, "SecondToggle", "Second", group);
    ui::Stretch(second->gameObject(), {0.5f, 0}, {1, 1}, 10, 0, 0, 0);
    first->SetIsOn(true, false);
    layout.Add(groupObject, Row(0.5f, 560, {860, 110}), Row(kLeft, 540, {780, 120}, 10));

    Text* colours = ui::Label(*single, "PlayersLabel", "Players", 44, Text::Anchor::MiddleLeft);
    colours->color = style::kMutedInk;
    layout.Add(&colours->gameObject(), Row(0.5f, 680, {860, 55}), Row(kRight, 10, {740, 70}));
    for (int n = 1; n <= 2; ++n) {
        std::string p = "Player" + std::to_string(n);
        float top = 740 + static_cast<float>(n - 1) * 135, landscapeTop = 80 + static_cast<float>(n - 1) * 150;
        Text* name = NameLabel(*single, p + "Name", n == 1 ? "You" : "AI");
        // Upright, the name spans -430 to 110 around the middle and the colour button 130 to 430,
        // together the 860 of the rows above. The second player's row starts at 740 + 135 = 875.
        layout.Add(&name->gameObject(), Row(0.5f, top, {540, 130}, -160), Row(kRight, landscapeTop, {440, 130}, -150));
        // n is captured by value, since the tap comes long after the loop has ended.
        GameObject* color = ColorButton(*single, p + "Color", Setup([n](GameSetupUI& s) { s.ChangePlayerColor(n); }));
        layout.Add(color, Row(0.5f, top, {300, 130}, 280), Row(kRight, landscapeTop, {300, 130}, 220));
    }

    engine::Button* play = ui::TextButton(*single, "PlayButton", "Play", ui::ButtonStyle::Primary, Setup([](GameSetupUI& s) { s.Play(); }));
    play->gameObject().GetComponentInChildren<Text>()->fontSize = 64;
    // Anchored to the lower edge, unlike the rows, so it keeps its distance from the bottom
    // whatever the canvas height.
    layout.Add(&play->gameObject(), At({0.5f, 0}, {0.5f, 0}, {0, 80}, {760, 170}), At({kRight, 0}, {0.5f, 0}, {0, 40}, {700, 150}));

    Text* sizeText = ui::Label(sizePanel, "BoardSizeText", "Board size: 5x5", 58, Text::Anchor::MiddleCenter, true);
    layout.Add(&sizeText->gameObject(), Row(0.5f, 20, {900, 90}), Row(kLeft, 10, {740, 90}));
    engine::Slider* slider = ui::SliderControl(sizePanel, "BoardSizeSlider", GameController::BOARD_MIN_SIZE, GameController::BOARD_MAX_SIZE, true);
    // Neither slider callback passes the value on, so BoardSizeChanged and BoardSizeDragEnd must
    // get it themselves.
    slider->onValueChanged.push_back([](float) {
        if (GameSetupUI* s = GameSetupUI::Instance()) s->BoardSizeChanged();
    });
    slider->onEndDrag.push_back([] {
        if (GameSetupUI* s = GameSetupUI::Instance()) s->BoardSizeDragEnd();
    });
    layout.Add(&slider->gameObject(), Row(0.5f, 115, {860, 120}), Row(kLeft, 105, {740, 120}));
}

// The networked face: names and colours of both participants, the board size request
// and its answer, and Ready.
void BuildOnlineGamePanel(GameObject& panel, OrientationLayout& layout) {
    GameObject* online = ui::Node(panel, "OnlineGamePanel");
    Header(*online, "New match");
    // Upright below the board size, turned in the right column as on the other face.
    for (int n = 1; n <= 2; ++n) {
        std::string p = "Player" + std::to_string(n);
        float top = 300 + static_cast<float>(n - 1) * 150, landscapeTop = 80 + static_cast<float>(n - 1) * 150;
        Text* name = NameLabel(*online, p + "Name", p);
        layout.Add(&name->gameObject(), Row(0.5f, top, {560, 130}, -150), Row(kRight, landscapeTop, {440, 130}, -150));
        GameObject* color = ColorButton(*online, p + "Color", Setup([n](GameSetupUI& s) { s.ChangeOnlineGamePlayerColor(n); }));
        layout.Add(color, Row(0.5f, top, {280, 130}, 290), Row(kRight, landscapeTop, {300, 130}, 220));
    }
    Text* request = ui::Label(*online, "ChangeBoardSizeRequestText", "", 44, Text::Anchor::MiddleCenter);
    // Not given to the layout: this one place, 350 below the middle, serves both orientations.
    request->gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, -350}, {900, 120});
    request->gameObject().SetActive(false);
    engine::Button* ready = ui::TextButton(*online, "ReadyButton", "Ready", ui::ButtonStyle::Primary, Setup([](GameSetupUI& s) { s.Ready(); }));
    // Turned, a little left of its column: the chat's button keeps the corner.
    layout.Add(&ready->gameObject(), At({0.5f, 0}, {0.5f, 0}, {0, 110}, {760, 170}), At({kRight, 0}, {0.5f, 0}, {-60, 40}, {600, 150}));

    // Created after the rows and Ready so that it draws over them.
    GameObject* change = ui::Panel(*online, "ChangeBoardSizePanel", style::kDialogShade);
    GameObject* dialog = ui::Card(*change, "Dialog", {0.5f, 0.5f}, {0, 0}, {940, 640});
    Text* text = ui::Label(*dialog, "Text", "", 50, Text::Anchor::MiddleCenter);
    // Inside the 640 high card the text takes 40 to 240 from the top, the switch 270 to 400 and
    // the buttons 460 to 600.
    text->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -40}, {860, 200});
    auto* prevent = ui::ToggleRow(*dialog, "PreventFurtherChangesToggle", "No further changes");
    prevent->gameObject().rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {0, -270}, {760, 130});
    engine::Button* reject = ui::TextButton(*dialog, "RejectButton", "Reject", ui::ButtonStyle::Secondary,
                                            Setup([](GameSetupUI& s) { s.BoardSizeRequestReject(); }));
    // The pivot on its right edge puts this button left of the middle, from -415 to -15; Accept
    // mirrors it from 15 to 415, leaving 30 between them.
    reject->gameObject().rectTransform().SetAnchored({0.5f, 0}, {1, 0}, {-15, 40}, {400, style::kButtonHeight});
    engine::Button* accept = ui::TextButton(*dialog, "AcceptButton", "Accept", ui::ButtonStyle::Primary,
                                            Setup([](GameSetupUI& s) { s.BoardSizeRequestAccept(); }));
    accept->gameObject().rectTransform().SetAnchored({0.5f, 0}, {0, 0}, {15, 40}, {400, style::kButtonHeight});
    // Switched off separately from the face, so showing the face does not bring up the dialog.
    change->SetActive(false);
    online->SetActive(false);
}

}  // namespace

void BuildSetupScreen(SceneContext& ctx) {
    GameObject* panel = ui::Panel(*ctx.canvas, "GameSetupUI", style::kBackground);
    // Sitting on the panel, the layout is enabled together with it, so each opening applies the
    // rectangles for the current orientation. It must exist before the face builders run, as they
    // add their entries to it.
    auto* layout = panel->AddComponent<OrientationLayout>();
    // "Panel" holds the board size controls; the faces below it the rest. Their upper
    // edges are set by the screen when it opens.
    GameObject* sizePanel = ui::Node(*panel, "Panel");
    BuildSingleplayerPanel(*panel, *sizePanel, *layout);
    BuildOnlineGamePanel(*panel, *layout);
    panel->SetActive(false);

    // The component goes on the canvas, not on the panel it controls, so switching the panel off
    // does not disable it.
    auto* screen = ctx.canvas->AddComponent<GameSetupUI>();
    screen->panel = panel;
}

}  // namespace quenlit
