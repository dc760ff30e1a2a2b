/*
 * Builds the widgets of a screen as small trees of objects. Node makes an object that fills its
 * parent, Fill gives it a coloured shape, and the builders then add a control, its child parts and
 * the links from the control to those parts. A new widget covers its parent until the caller
 * places it, so placing comes after building. Decorative images inside a control have
 * raycastTarget switched off, which leaves the press to the image on the control's own object.
 */
#include "scene/UiKit.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/InputField.h"
#include "engine/LayoutElement.h"
#include "engine/RectMask.h"
#include "engine/ScrollRect.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "engine/ToggleGroup.h"
#include "scene/IconArt.h"
#include "scene/SceneStyle.h"
#include "ui/UIController.h"

namespace quenlit::ui {

// The full stretch is only a starting rectangle: Place, Stretch or SetAnchored called afterwards
// replaces it.
GameObject* Node(GameObject& parent, const std::string& name) {
    GameObject* go = parent.AddChild(name);
    go->rectTransform().SetStretch({0, 0}, {1, 1});
    return go;
}

void Place(GameObject& go, Vec2 anchor, Vec2 position, Vec2 size) { go.rectTransform().SetAnchored(anchor, {0.5f, 0.5f}, position, size); }

// Touches no object: the result is a plain value that has no effect until the caller puts it to
// use.
engine::RectTransform At(Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size) {
    engine::RectTransform rt;
    rt.SetAnchored(anchor, pivot, position, size);
    return rt;
}

void Stretch(GameObject& go, Vec2 anchorMin, Vec2 anchorMax, float left, float bottom, float right, float top) {
    go.rectTransform().SetStretch(anchorMin, anchorMax, left, bottom, right, top);
}

// An image already on the object is restyled, not doubled, so calling this again is a way to
// change the look. Only colour, shape and radius are written; raycastTarget and sprite stay as
// they were, which is why callers set them on the returned image.
engine::Image* Fill(GameObject& go, Color color, engine::Image::Shape shape, float radius) {
    auto* img = go.GetComponent<engine::Image>();
    if (!img) img = go.AddComponent<engine::Image>();
    img->color = color;
    img->shape = shape;
    img->cornerRadius = radius;
    return img;
}

GameObject* Panel(GameObject& parent, const std::string& name, Color background) {
    GameObject* go = Node(parent, name);
    engine::Image* img = Fill(*go, background);
    // A see-through panel lets presses reach what lies behind it.
    img->raycastTarget = background.a > 0;
    return go;
}

GameObject* Card(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size) {
    GameObject* go = Node(parent, name);
    Place(*go, anchor, position, size);
    Fill(*go, style::kPanel, engine::Image::Shape::RoundedRect, style::kCardRadius);
    return go;
}

// The text fills its parent in the ink colour; callers narrow it or recolour it through the
// returned pointer. Rich text is left at its default here, so a label that shows typed text has to
// switch it off, as TextInput does.
engine::Text* Label(GameObject& parent, const std::string& name, const std::string& text, float size, engine::Text::Anchor align, bool bold) {
    GameObject* go = Node(parent, name);
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->alignment = align;
    t->bold = bold;
    t->color = style::kInk;
    return t;
}

engine::Button* TextButton(GameObject& parent, const std::string& name, const std::string& label, ButtonStyle buttonStyle,
                           std::function<void()> onClick) {
    GameObject* go = Node(parent, name);
    Color fill = style::kButton, ink = Color::White();
    switch (buttonStyle) {
        case ButtonStyle::Primary: break;
        case ButtonStyle::Secondary: fill = style::kSecondary, ink = style::kInk; break;
        case ButtonStyle::Danger: fill = style::kDanger; break;
        // Flat has no visible body, so its text takes the colour that the primary style uses as
        // its fill.
        case ButtonStyle::Flat: fill = Color::Clear(), ink = style::kButton; break;
    }
    engine::Image* img = Fill(*go, fill, engine::Image::Shape::RoundedRect, style::kButtonRadius);
    img->raycastTarget = true;
    if (fill.a == 0) img->color = Color{1, 1, 1, 0.001f};  // still catches the press
    auto* b = go->AddComponent<engine::Button>();
    // An empty function is not registered, since calling an empty std::function throws. Such a
    // button is wired later through the returned pointer.
    if (onClick) b->AddListener(std::move(onClick));
    engine::Text* t = Label(*go, "Text", label, 52, engine::Text::Anchor::MiddleCenter, true);
    t->color = ink;
    return b;
}

GameObject* ButtonPair(GameObject& parent, const std::string& leftName, const std::string& leftLabel, ButtonStyle leftStyle,
                       std::function<void()> left, const std::string& rightName, const std::string& rightLabel, ButtonStyle rightStyle,
                       std::function<void()> right) {
    GameObject* row = Node(parent, "Buttons");
    // Each button takes half the row less 18 units on the inner side, leaving a gap of 36. In a
    // row 936 wide that makes two buttons of 450.
    Stretch(TextButton(*row, leftName, leftLabel, leftStyle, std::move(left))->gameObject(), {0, 0}, {0.5f, 1}, 0, 0, 18, 0);
    Stretch(TextButton(*row, rightName, rightLabel, rightStyle, std::move(right))->gameObject(), {0.5f, 0}, {1, 1}, 18, 0, 0, 0);
    return row;
}

engine::Button* IconButton(GameObject& parent, const std::string& name, const std::string& glyph, std::function<void()> onClick) {
    GameObject* go = Node(parent, name);
    Fill(*go, style::kSecondary, engine::Image::Shape::Circle);
    auto* b = go->AddComponent<engine::Button>();
    if (onClick) b->AddListener(std::move(onClick));
    // Has to be added before any other child, because the icon is found as the button's first
    // child. Its own image is clear; what shows is the glyph inside it.
    GameObject* icon = Node(*go, "Icon");
    Fill(*icon, Color::Clear())->raycastTarget = false;
    engine::Text* t = Label(*icon, "Glyph", glyph, 64, engine::Text::Anchor::MiddleCenter, true);
    t->color = style::kInk;
    return b;
}

engine::Button* SpriteButton(GameObject& parent, const std::string& name, engine::PixelImageRef sprite, std::function<void()> onClick) {
    GameObject* go = Node(parent, name);
    Fill(*go, style::kSecondary, engine::Image::Shape::Circle);
    auto* b = go->AddComponent<engine::Button>();
    if (onClick) b->AddListener(std::move(onClick));
    GameObject* icon = Node(*go, "Icon");
    // The picture covers the middle 60 percent of the button in both directions: 78 units on a
    // button of 130.
    Stretch(*icon, {0.2f, 0.2f}, {0.8f, 0.8f});
    engine::Image* img = Fill(*icon, style::kInk);
    img->sprite = std::move(sprite);
    img->raycastTarget = false;
    return b;
}

engine::Button* BackButton(GameObject& parent) {
    return SpriteButton(parent, "BackButton", IconArt::Back(), [] {
        // The controller is looked up at the press, not when the button is built, so screens can
        // be built before it exists. With no controller the press does nothing.
        if (UIController* u = UIController::Instance()) u->OnBackButtonClicked();
    });
}

GameObject* BackHeader(GameObject& parent, const std::string& title) {
    GameObject* header = Node(parent, "Header");
    BackButton(*header)->gameObject().rectTransform().SetAnchored({0, 0.5f}, {0, 0.5f}, {40, 0}, {130, 130});
    engine::Text* t = Label(*header, "Title", title, 72, engine::Text::Anchor::MiddleCenter, true);
    // The button spans 40 to 170 from the left, so a margin of 190 keeps the title 20 units clear
    // of it. The same margin on the right keeps the title centred on the whole header.
    Stretch(t->gameObject(), {0, 0}, {1, 1}, 190, 0, 190, 0);
    return header;
}

engine::Toggle* ToggleRow(GameObject& parent, const std::string& name, const std::string& label, engine::ToggleGroup* group) {
    GameObject* go = Node(parent, name);
    Fill(*go, Color{1, 1, 1, 0.001f});  // the whole row takes the press
    auto* toggle = go->AddComponent<engine::Toggle>();
    GameObject* box = Node(*go, "Background");
    Stretch(*box, {0, 0.5f}, {0, 0.5f});
    box->rectTransform().SetAnchored({0, 0.5f}, {0, 0.5f}, {10, 0}, {90, 90});
    // The group decides the look: a row that belongs to one gets a round box and mark, a row on
    // its own gets rounded squares.
    Fill(*box, style::kFieldBorder, group ? engine::Image::Shape::Circle : engine::Image::Shape::RoundedRect, 18)->raycastTarget = false;
    GameObject* check = Node(*box, "Checkmark");
    Stretch(*check, {0, 0}, {1, 1}, 16, 16, 16, 16);
    engine::Image* mark = Fill(*check, style::kButton, group ? engine::Image::Shape::Circle : engine::Image::Shape::RoundedRect, 10);
    mark->raycastTarget = false;
    toggle->graphic = mark;
    engine::Text* t = Label(*go, "Label", label, 48, engine::Text::Anchor::MiddleLeft);
    // The box ends 100 units from the left, so the label starts 30 units after it.
    Stretch(t->gameObject(), {0, 0}, {1, 1}, 130, 0, 0, 0);
    if (group) toggle->SetGroup(group);
    return toggle;
}

engine::Slider* SliderControl(GameObject& parent, const std::string& name, float min, float max, bool wholeNumbers) {
    GameObject* go = Node(parent, name);
    Fill(*go, Color{1, 1, 1, 0.001f});
    auto* slider = go->AddComponent<engine::Slider>();
    slider->minValue = min;
    slider->maxValue = max;
    slider->wholeNumbers = wholeNumbers;
    GameObject* track = Node(*go, "Background");
    // Both vertical anchors lie on the middle line, and the negative margins push the edges out by
    // 10 each way, giving a bar 20 units high. It stops 30 units short of each end.
    Stretch(*track, {0, 0.5f}, {1, 0.5f}, 30, -10, 30, -10);
    Fill(*track, style::kTrack, engine::Image::Shape::RoundedRect, 10)->raycastTarget = false;
    GameObject* fillArea = Node(*go, "Fill Area");
    // Same rectangle as the track, so the fill lies exactly over it. The handle's area below uses
    // the same 30 unit side margins; change them together or the handle and the bar no longer line
    // up.
    Stretch(*fillArea, {0, 0.5f}, {1, 0.5f}, 30, -10, 30, -10);
    GameObject* fill = Node(*fillArea, "Fill");
    Fill(*fill, style::kButton, engine::Image::Shape::RoundedRect, 10)->raycastTarget = false;
    GameObject* handleArea = Node(*go, "Handle Slide Area");
    Stretch(*handleArea, {0, 0}, {1, 1}, 30, 0, 30, 0);
    GameObject* handle = Node(*handleArea, "Handle");
    Fill(*handle, style::kButton, engine::Image::Shape::Circle)->raycastTarget = false;
    slider->fillRect = fill;
    slider->handleRect = handle;
    // Comes after the limits and both rects are assigned, so the slider starts at its lowest value
    // with its parts already linked.
    slider->SetValue(min, false);
    return slider;
}

engine::InputField* TextInput(GameObject& parent, const std::string& name, const std::string& placeholder) {
    GameObject* go = Node(parent, name);
    Fill(*go, style::kFieldBorder, engine::Image::Shape::RoundedRect, 24);
    GameObject* inner = Node(*go, "Frame");
    // The frame is inset by 4 units on each side, and the border is the strip of the outer fill
    // left showing around it.
    Stretch(*inner, {0, 0}, {1, 1}, 4, 4, 4, 4);
    Fill(*inner, style::kField, engine::Image::Shape::RoundedRect, 21)->raycastTarget = false;
    auto* field = go->AddComponent<engine::InputField>();
    engine::Text* ph = Label(*go, "Placeholder", placeholder, 46, engine::Text::Anchor::MiddleLeft);
    ph->color = style::kMutedInk;
    Stretch(ph->gameObject(), {0, 0}, {1, 1}, 36, 0, 36, 0);
    engine::Text* text = Label(*go, "Text", "", 46, engine::Text::Anchor::MiddleLeft);
    text->richText = false;  // what a person types is shown as typed
    // Same margins, size and alignment as the placeholder, so typed text begins exactly where the
    // hint stood.
    Stretch(text->gameObject(), {0, 0}, {1, 1}, 36, 0, 36, 0);
    field->placeholder = ph;
    field->textComponent = text;
    return field;
}

engine::ScrollRect* ScrollView(GameObject& parent, const std::string& name) {
    GameObject* go = Node(parent, name);
    // Almost invisible, but it gives the view's own object an image for presses that land between
    // the rows.
    Fill(*go, Color{1, 1, 1, 0.001f});
    auto* scroll = go->AddComponent<engine::ScrollRect>();
    GameObject* viewport = Node(*go, "Viewport");
    viewport->AddComponent<engine::RectMask>();
    GameObject* content = viewport->AddChild("Content");
    // Both vertical anchors sit on the viewport's top edge: the content is as wide as the
    // viewport, starts with no height and hangs from the top once it is given one.
    content->rectTransform().SetStretch({0, 1}, {1, 1});
    scroll->viewport = viewport;
    scroll->content = content;
    return scroll;
}

GameObject* ProgressMark(GameObject& parent, const std::string& name) {
    GameObject* go = Node(parent, name);
    Fill(*go, Color::Clear())->raycastTarget = false;
    // Eight dots in a ring; the effects' spinner turns it.
    for (int i = 0; i < 8; ++i) {
        GameObject* dot = Node(*go, "Dot" + std::to_string(i));
        float a = static_cast<float>(i) * 3.14159265f / 4;
        // The anchors are fractions of the mark, so the ring grows with it while the dots stay 18
        // units wide. Steps are 45 degrees: dot 0 is at the right, and dot 2 has the anchor (0.5,
        // 0.88), at the top.
        dot->rectTransform().SetAnchored({0.5f + 0.38f * std::cos(a), 0.5f + 0.38f * std::sin(a)}, {0.5f, 0.5f}, {0, 0}, {18, 18});
        // Opacity climbs evenly around the ring, from 0.3 at dot 0 through 0.5 at dot 2 to 1 at
        // dot 7. The jump back to dot 0 is what makes the turning visible.
        Fill(*dot, Color{style::kButton.r, style::kButton.g, style::kButton.b, 0.3f + 0.7f * static_cast<float>(i) / 7}, engine::Image::Shape::Circle)
            ->raycastTarget = false;
    }
    return go;
}

}  // namespace quenlit::ui
