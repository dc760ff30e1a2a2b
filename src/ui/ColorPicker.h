// The colour wheel dialog: the user touches (or clicks, or drags across) a picture of a
// colour wheel and the colour under the finger is shown in a preview. Confirm hands back
// the last colour picked, Cancel the colour the dialog opened with; the callback runs
// exactly once for every Show. A marker on the wheel shows where the current colour is.
#pragma once

#include <functional>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/PixelImage.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine

namespace quenlit {

class ColorPicker : public engine::Behaviour {
public:
    using ColorCallback = std::function<void(engine::Color)>;

    static ColorPicker* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Opens the dialog showing startColor. A dialog already open is cancelled first, so
    // its own callback still runs.
    void Show(engine::Color startColor, ColorCallback callback);
    void Confirm();
    void Cancel();

    // Takes the colour of the wheel's pixel under a screen position (pixels from the
    // upper-left corner, as input reports them); a position off the wheel's disc (its
    // see-through corners included) picks nothing.
    void PickAt(engine::Vec2 screenPosition);

    bool isOpen() const;
    engine::Color currentColor() const { return mCurrentColor; }

    engine::GameObject* panel = nullptr;  // the dialog, with "HSVImage" and "ColorImage" inside
    // Draws the wheel's picture; called when the dialog first opens, so a game that never
    // picks a colour neither waits for it at start nor keeps it.
    std::function<engine::PixelImageRef()> drawWheel;

private:
    void Close(const char* how);
    // The preview and the wheel's marker show c.
    void Paint(engine::Color c);
    void PlaceMarker(engine::Color c);
    // Wheel beside the controls when turned, above them when upright.
    void Layout();
    void HandleScreenOrientationChanged() { Layout(); }

    engine::Image* mHSVImage = nullptr;
    engine::GameObject* mHSVRectTranform = nullptr;
    engine::Image* mColorImage = nullptr;
    engine::Color mOldColor;
    engine::Color mCurrentColor = engine::Color::Black();
    bool mTouchStarted = false;
    bool mSkipFrame = true;
    ColorCallback mCallback;
};

}  // namespace quenlit
