#include "ui/ColorPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "core/EventHandler.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "ui/UIController.h"
#include "util/ColorText.h"
#include "util/ScreenUtil.h"

namespace quenlit {

ColorPicker* ColorPicker::Instance() { return engine::World::Current().Instance<ColorPicker>(); }

void ColorPicker::Awake() {
    world().RegisterInstance(this);
    mTouchStarted = false;
    mSkipFrame = true;
    mCurrentColor = engine::Color::Black();
    if (panel) {
        if (engine::GameObject* go = panel->FindDeep("HSVImage")) {
            mHSVRectTranform = go;
            mHSVImage = go->GetComponent<engine::Image>();
        }
        if (engine::GameObject* go = panel->FindDeep("ColorImage")) mColorImage = go->GetComponent<engine::Image>();
    }
    Paint(engine::Color::Black());
    Layout();
    SetEnabled(false);
}

void ColorPicker::OnDestroy() { world().UnregisterInstance(this); }
void ColorPicker::OnEnable() { EventHandler::onScreenOrientationChanged().Subscribe(Bind<&ColorPicker::HandleScreenOrientationChanged>(this)); }
void ColorPicker::OnDisable() { EventHandler::onScreenOrientationChanged().Unsubscribe(Bind<&ColorPicker::HandleScreenOrientationChanged>(this)); }

bool ColorPicker::isOpen() const { return panel && panel->activeSelf(); }

void ColorPicker::Paint(engine::Color c) {
    if (mColorImage) mColorImage->color = c;
    PlaceMarker(c);
}

// The wheel runs hue around its centre (red to the right, counter-clockwise) and
// saturation out to the rim; brightness is not on it, so a darker colour is marked where
// its hue and saturation are.
void ColorPicker::PlaceMarker(engine::Color c) {
    engine::GameObject* marker = mHSVRectTranform ? mHSVRectTranform->Find("Marker") : nullptr;
    if (!marker) return;
    float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    float saturation = hi > 0 ? (hi - lo) / hi : 0;
    float hue = 0;
    if (hi > lo) {
        if (hi == c.r)
            hue = std::fmod((c.g - c.b) / (hi - lo), 6.0f);
        else if (hi == c.g)
            hue = (c.b - c.r) / (hi - lo) + 2;
        else
            hue = (c.r - c.g) / (hi - lo) + 4;
        hue *= 60 * std::numbers::pi_v<float> / 180;
    }
    float radius = mHSVImage ? mHSVImage->CanvasRect().w / 2 - 1 : 0;
    engine::RectTransform& rt = marker->rectTransform();
    engine::Vec2 size = rt.offsetMax - rt.offsetMin;
    rt.SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {std::cos(hue) * saturation * radius, std::sin(hue) * saturation * radius}, size);
    if (engine::GameObject* dot = marker->Find("Ring/Color"))
        if (auto* img = dot->GetComponent<engine::Image>()) img->color = {c.r, c.g, c.b, 1};
}

void ColorPicker::Show(engine::Color startColor, ColorCallback callback) {
    // The callback of a dialog that is still open must not be lost.
    if (mCallback) Cancel();
    mCurrentColor = mOldColor = startColor;
    mCallback = std::move(callback);
    mTouchStarted = false;
    mSkipFrame = true;
    if (mHSVImage && !mHSVImage->sprite && drawWheel) mHSVImage->sprite = drawWheel();
    Paint(startColor);
    Layout();
    if (panel) panel->SetActive(true);
    SetEnabled(true);
}

void ColorPicker::Update() {
    // The press that opened the dialog is not a pick.
    if (mSkipFrame) {
        mSkipFrame = false;
        return;
    }
    const engine::Input& in = world().input();
    if (in.touchCount() == 1) {
        const engine::Touch& t = in.GetTouch(0);
        // A finger already down when the dialog opened must be lifted first.
        if (!mTouchStarted && t.phase != engine::Touch::Phase::Began) return;
        mTouchStarted = true;
        PickAt(t.position);
        return;
    }
    if (!in.GetMouseButton(0)) return;
    if (!mTouchStarted && !in.GetMouseButtonDown(0)) return;
    mTouchStarted = true;
    PickAt(in.mousePosition());
}

void ColorPicker::PickAt(engine::Vec2 screenPosition) {
    if (!mHSVImage || !mHSVImage->sprite.get()) return;
    UIController* ui = UIController::Instance();
    float s = ui ? ui->canvasScaler() : 1.0f;
    if (s <= 0) return;
    // The picture's centre in screen pixels and its size in canvas units, y up, as the
    // wheel's texture counts its rows.
    float screenH = static_cast<float>(world().screen().height);
    engine::Rect r = mHSVImage->ScreenRect();
    float px = r.x + r.w * 0.5f;
    float py = screenH - (r.y + r.h * 0.5f);
    engine::Rect cr = mHSVImage->CanvasRect();
    float w = cr.w, h = cr.h;
    float x = screenPosition.x, y = screenH - screenPosition.y;
    // Nearest whole texel, ties to even (the default rounding mode).
    float u = std::nearbyint((x - (px - w * s * 0.5f)) / s);
    float v = std::nearbyint((y - (py - h * s * 0.5f)) / s);
    if (u < 0 || v < 0 || u >= w || v >= h) return;
    const engine::PixelImage& tex = *mHSVImage->sprite.get();
    engine::Color texel = tex.GetPixel(static_cast<int>(u), tex.height - 1 - static_cast<int>(v));
    // The see-through corners around the disc are not colours: a player's lines would
    // vanish in one.
    if (texel.a < 1) return;
    mCurrentColor = texel;
    Paint(mCurrentColor);
}

void ColorPicker::Confirm() { Close("confirm"); }

void ColorPicker::Cancel() {
    mCurrentColor = mOldColor;
    Paint(mCurrentColor);
    Close("cancel");
}

void ColorPicker::Close(const char* how) {
    if (panel) panel->SetActive(false);
    // Taken out before the call: the callback may open the dialog again.
    ColorCallback callback = std::move(mCallback);
    mCallback = nullptr;
    SetEnabled(false);
    world().Log("colorpicker", {{"action", how}, {"color", ColorToHex(mCurrentColor)}});
    if (callback) callback(mCurrentColor);
}

void ColorPicker::Layout() {
    engine::GameObject* card = panel ? panel->Find("Card") : nullptr;
    if (!card) return;
    bool portrait = ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Portrait;
    // One texel per canvas unit: the picks read the texture at canvas-unit steps.
    float d = mHSVImage && mHSVImage->sprite.get() ? static_cast<float>(mHSVImage->sprite.get()->width) : 680;
    // Centred in the space above the banner.
    float lift = UIController::BannerLift() / 2;
    struct Piece {
        const char* name;
        engine::Vec2 position, size;
    };
    auto place = [card](std::initializer_list<Piece> pieces) {
        for (const Piece& p : pieces)
            if (engine::GameObject* go = card->Find(p.name)) go->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, p.position, p.size);
    };
    if (portrait) {
        float h = d + 560, top = h / 2;
        card->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, lift}, {d + 200, h});
        float bw = (d + 200 - 140) / 2;
        place({{"Title", {0, top - 90}, {d, 100}},
               {"HSVImage", {0, top - 170 - d / 2}, {d, d}},
               {"PreviewFrame", {0, top - 270 - d}, {d, 120}},
               {"ConfirmButton", {bw / 2 + 20, top - 440 - d}, {bw, 140}},
               {"CancelButton", {-bw / 2 - 20, top - 440 - d}, {bw, 140}}});
    } else {
        float w = d + 680, h = d + 120;
        card->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, lift}, {w, h});
        float wheelX = -w / 2 + 60 + d / 2, colX = wheelX + d / 2 + 60 + 250;
        place({{"HSVImage", {wheelX, 0}, {d, d}},
               {"Title", {colX, h / 2 - 110}, {500, 100}},
               {"PreviewFrame", {colX, h / 2 - 270}, {500, 120}},
               {"ConfirmButton", {colX, -h / 2 + 260}, {500, 140}},
               {"CancelButton", {colX, -h / 2 + 90}, {500, 140}}});
    }
}

}  // namespace quenlit
