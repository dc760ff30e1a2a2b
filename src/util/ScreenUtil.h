// One definition, for every screen, of portrait versus landscape, the display's physical
// size and the two ways the game scales pixel sizes (by density, by the shorter side).
// Holds no state: every query reads the current World's screen anew.
#pragma once

namespace quenlit {

class ScreenUtil {
public:
    enum class Orientation { Portrait = 0, Landscape = 1 };

    ScreenUtil() = delete;

    static int width();
    static int height();
    // Dots per inch as the engine reports it; 0 when it cannot tell.
    static float dpi();
    // Shorter side over longer side, 0 to 1 (0 for a screen with no size).
    static float aspectRatio();
    // Diagonal in inches; 0 when the dpi is unknown.
    static float displaySize();
    // Landscape when width >= height (a square counts as landscape), whatever the
    // device's reported rotation.
    static Orientation screenOrientation();

    // A length in density-independent units (160 per inch) in screen pixels.
    static float CalcPixels(float pixels);
    // The same, cut toward zero.
    static int CalcPixels(int pixels);
    // A length scaled by the shorter screen side against a reference side chosen by
    // screen class (1000 for phones under 1000 px, up to 2200 for the largest tablets).
    static float CalcDimension(float pixels);
    // The same in whole numbers, cut toward zero.
    static int CalcDimension(int pixels);
};

}  // namespace quenlit
