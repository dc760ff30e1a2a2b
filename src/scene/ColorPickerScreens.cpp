#include <cmath>
#include <memory>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/PixelImage.h"
#include "engine/Widgets.h"
#include "scene/SceneContext.h"
#include "scene/SceneStyle.h"
#include "scene/UiKit.h"
#include "ui/ColorPicker.h"

namespace quenlit {

using engine::GameObject;

namespace {

// Side of the wheel picture: texels, and canvas units where it is laid out.
constexpr int kWheelSize = 680;

engine::Color FromHsv(float hueDegrees, float saturation, float value) {
    float c = value * saturation;
    float h = hueDegrees / 60.0f;
    float x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h) % 6) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    float m = value - c;
    return {r + m, g + m, b + m, 1};
}

// Hue around the centre (red to the right, then counter-clockwise through green and
// blue), saturation from white at the centre to full at the rim, full brightness. The
// corners outside the disc stay transparent.
engine::PixelImageRef MakeWheel(int size) {
    auto img = std::make_shared<engine::PixelImage>(size, size);
    float centre = (static_cast<float>(size) - 1) / 2;
    float radius = static_cast<float>(size) / 2 - 1;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = static_cast<float>(x) - centre;
            float dy = centre - static_cast<float>(y);  // rows run down, the wheel's y up
            float r = std::sqrt(dx * dx + dy * dy);
            if (r > radius) continue;
            float hue = std::atan2(dy, dx) * 180.0f / std::numbers::pi_v<float>;
            if (hue < 0) hue += 360;
            img->SetPixel(x, y, FromHsv(hue, r / radius, 1));
        }
    }
    return img;
}

}  // namespace

void BuildColorPicker(SceneContext& ctx) {
    GameObject* panel = ui::Panel(*ctx.canvas, "ColorPicker", style::kDialogShade);
    GameObject* card = ui::Node(*panel, "Card");
    // Opaque: the setup screen's controls would show through the wheel's card otherwise.
    engine::Color cardColor = style::kPanel;
    cardColor.a = 1;
    ui::Fill(*card, cardColor, engine::Image::Shape::RoundedRect, style::kCardRadius);
    ui::Label(*card, "Title", "Pick a colour", 56, engine::Text::Anchor::MiddleCenter, true);

    GameObject* wheel = ui::Node(*card, "HSVImage");
    wheel->AddComponent<engine::Image>();
    // A ring at the colour showing, filled with it: where the current colour sits.
    GameObject* marker = ui::Node(*wheel, "Marker");
    marker->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {56, 56});
    ui::Fill(*marker, style::kInk, engine::Image::Shape::Circle)->raycastTarget = false;
    GameObject* ring = ui::Node(*marker, "Ring");
    ui::Stretch(*ring, {0, 0}, {1, 1}, 5, 5, 5, 5);
    ui::Fill(*ring, engine::Color::White(), engine::Image::Shape::Circle)->raycastTarget = false;
    GameObject* dot = ui::Node(*ring, "Color");
    ui::Stretch(*dot, {0, 0}, {1, 1}, 6, 6, 6, 6);
    ui::Fill(*dot, engine::Color::White(), engine::Image::Shape::Circle)->raycastTarget = false;

    // The preview sits on white inside a thin frame, so a see-through pick reads as such.
    GameObject* frame = ui::Node(*card, "PreviewFrame");
    ui::Fill(*frame, style::kFieldBorder, engine::Image::Shape::RoundedRect, 28)->raycastTarget = false;
    GameObject* back = ui::Node(*frame, "PreviewBack");
    ui::Stretch(*back, {0, 0}, {1, 1}, 5, 5, 5, 5);
    ui::Fill(*back, style::kField, engine::Image::Shape::RoundedRect, 24)->raycastTarget = false;
    GameObject* preview = ui::Node(*back, "ColorImage");
    ui::Fill(*preview, engine::Color::Black(), engine::Image::Shape::RoundedRect, 24)->raycastTarget = false;

    ui::TextButton(*card, "ConfirmButton", "Confirm", ui::ButtonStyle::Primary, [] {
        if (ColorPicker* p = ColorPicker::Instance()) p->Confirm();
    });
    ui::TextButton(*card, "CancelButton", "Cancel", ui::ButtonStyle::Secondary, [] {
        if (ColorPicker* p = ColorPicker::Instance()) p->Cancel();
    });

    auto* picker = ctx.canvas->AddComponent<ColorPicker>();
    picker->panel = panel;
    picker->drawWheel = [] { return MakeWheel(kWheelSize); };
    panel->SetActive(false);
}

}  // namespace quenlit
