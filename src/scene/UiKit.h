// The building blocks every screen is made of, so that all screens share one look:
// panels, labels, buttons, toggles, sliders, text fields and scroll views, each created
// with the child names the screens look up. Sizes are canvas units of the 1080 x 1920
// reference; touch targets are at least 120 units high.
#pragma once

#include <functional>
#include <string>

#include "engine/Math.h"
#include "engine/Transform.h"
#include "engine/PixelImage.h"
#include "engine/Widgets.h"

namespace engine {
class GameObject;
class InputField;
class ScrollRect;
class Slider;
class Toggle;
class ToggleGroup;
}  // namespace engine

namespace quenlit::ui {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

// An object on the canvas with a rect transform, stretched over its parent.
GameObject* Node(GameObject& parent, const std::string& name);
// Fixed size, placed at an anchor point of the parent (pivot at the centre).
void Place(GameObject& go, Vec2 anchor, Vec2 position, Vec2 size);
// A rect transform placed at an anchor with a pivot (for layouts chosen per orientation).
engine::RectTransform At(Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size);
// Stretched between anchors with margins (left, bottom, right, top).
void Stretch(GameObject& go, Vec2 anchorMin, Vec2 anchorMax, float left = 0, float bottom = 0, float right = 0, float top = 0);

// A full-screen panel with a background (transparent by default).
GameObject* Panel(GameObject& parent, const std::string& name, Color background = Color::Clear());
// A rounded card, e.g. the body of a dialog.
GameObject* Card(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size);
engine::Image* Fill(GameObject& go, Color color, engine::Image::Shape shape = engine::Image::Shape::Rect, float radius = 0);

engine::Text* Label(GameObject& parent, const std::string& name, const std::string& text, float size = 48,
                    engine::Text::Anchor align = engine::Text::Anchor::MiddleCenter, bool bold = false);

enum class ButtonStyle { Primary, Secondary, Danger, Flat };
// A rounded button with a "Text" child; `onClick` may be empty (wired later).
engine::Button* TextButton(GameObject& parent, const std::string& name, const std::string& label, ButtonStyle style = ButtonStyle::Primary,
                           std::function<void()> onClick = {});
// "Buttons": two buttons side by side filling it, the first on the left (place the row
// yourself).
GameObject* ButtonPair(GameObject& parent, const std::string& leftName, const std::string& leftLabel, ButtonStyle leftStyle,
                       std::function<void()> left, const std::string& rightName, const std::string& rightLabel, ButtonStyle rightStyle,
                       std::function<void()> right);
// A round icon-like button whose first child is an image (its "icon").
engine::Button* IconButton(GameObject& parent, const std::string& name, const std::string& glyph, std::function<void()> onClick = {});
// The same round button showing a picture: its first child "Icon" is an image whose
// sprite is tinted with the ink colour (swap the sprite to change the icon).
engine::Button* SpriteButton(GameObject& parent, const std::string& name, engine::PixelImageRef sprite, std::function<void()> onClick = {});

// The round back button ("BackButton"): a press does what the back key does on the
// screen showing.
engine::Button* BackButton(GameObject& parent);
// A screen's "Header": the back button at its left and a bold "Title" across the rest.
// The caller places the header.
GameObject* BackHeader(GameObject& parent, const std::string& title);

// A box with a check mark and a label; "Checkmark" and "Label" children.
engine::Toggle* ToggleRow(GameObject& parent, const std::string& name, const std::string& label, engine::ToggleGroup* group = nullptr);
// "Background", "Fill Area"/"Fill", "Handle Slide Area"/"Handle" children.
engine::Slider* SliderControl(GameObject& parent, const std::string& name, float min, float max, bool wholeNumbers);
// A framed single-line field with "Placeholder" and "Text" children.
engine::InputField* TextInput(GameObject& parent, const std::string& name, const std::string& placeholder);
// "Viewport" (clipped) with "Content" inside.
engine::ScrollRect* ScrollView(GameObject& parent, const std::string& name);

// A spinning progress mark (drawn as a ring of dots).
GameObject* ProgressMark(GameObject& parent, const std::string& name);

}  // namespace quenlit::ui
