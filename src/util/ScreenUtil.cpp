/*
 * Answers size questions from the current World's screen, read afresh on each call. CalcPixels
 * scales by pixel density, CalcDimension by the shorter side over a reference side that depends on
 * it. The int forms drop fractions toward zero and stop at the int limits.
 */
#include "util/ScreenUtil.h"

#include <climits>
#include <cmath>

#include "engine/World.h"

namespace quenlit {

namespace {

const engine::Screen& CurrentScreen() { return engine::World::Current().screen(); }

// Cut toward zero, saturating: a float-to-int conversion out of range is undefined.
int TruncateToInt(double v) {
    // NaN fails both range checks below, so it must be caught before the cast.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

int ShorterSide() {
    const engine::Screen& s = CurrentScreen();
    int w = s.width;
    int h = s.height;
    return w < h ? w : h;
}

// The reference side by screen class, for CalcDimension.
int ReferenceSide(int shorterSide) {
    // The reference rises in steps, so the scale drops at each threshold: a side of 999 gives
    // 0.999, 1000 gives about 0.74.
    if (shorterSide < 1000) return 1000;
    if (shorterSide < 1500) return 1350;
    if (shorterSide < 2000) return 1500;
    if (shorterSide < 2500) return 1800;
    return 2200;
}

}  // namespace

int ScreenUtil::width() { return CurrentScreen().width; }

int ScreenUtil::height() { return CurrentScreen().height; }

float ScreenUtil::dpi() { return CurrentScreen().dpi; }

float ScreenUtil::aspectRatio() {
    float w = static_cast<float>(width());
    float h = static_cast<float>(height());
    // Shorter side over longer, so 1920 by 1080 and 1080 by 1920 both give 0.5625.
    if (w < h) return w / h;
    return w == 0 ? 0.0f : h / w;
}

float ScreenUtil::displaySize() {
    float d = dpi();
    // A density of 0 gives size 0 instead of a division by zero.
    if (d == 0) return 0;
    float w = static_cast<float>(width()) / d;
    float h = static_cast<float>(height()) / d;
    return std::sqrt(w * w + h * h);
}

ScreenUtil::Orientation ScreenUtil::screenOrientation() {
    // A square screen counts as landscape.
    return width() >= height() ? Orientation::Landscape : Orientation::Portrait;
}

// At 320 dpi, 10 becomes 20; at 160 dpi the number is unchanged.
float ScreenUtil::CalcPixels(float pixels) { return pixels * dpi() / 160.0f; }

int ScreenUtil::CalcPixels(int pixels) {
    return TruncateToInt(static_cast<double>(dpi() / 160.0f * static_cast<float>(pixels)));
}

float ScreenUtil::CalcDimension(float pixels) {
    int m = ShorterSide();
    // With a shorter side of 1080 the reference is 1350, so 100 becomes 80.
    return static_cast<float>(m) * pixels / static_cast<float>(ReferenceSide(m));
}

int ScreenUtil::CalcDimension(int pixels) {
    int m = ShorterSide();
    // In 64 bits so a large size times a large screen cannot overflow.
    long long scaled = static_cast<long long>(pixels) * m / ReferenceSide(m);
    if (scaled > INT_MAX) return INT_MAX;
    if (scaled < INT_MIN) return INT_MIN;
    return static_cast<int>(scaled);
}

}  // namespace quenlit
