/*
 * Converts both colours from sRGB to L*a*b* and takes the straight-line distance between them:
 * equal colours give 0, black against white about 100.
 */
#include "util/ColorDifference.h"

#include <algorithm>
#include <cmath>

namespace quenlit {

namespace {

struct Lab {
    float l, a, b;
};

float Linear(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The straight piece replaces the cube root near zero; both give about 0.207 at the limit. F(0) is
// 16/116, which makes black's lightness exactly the 0 it should be.
float F(float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116; }

// sRGB with the D65 white.
Lab ToLab(engine::Color c) {
    float r = Linear(c.r), g = Linear(c.g), b = Linear(c.b);
    // Dividing by the white point brings white to about 1 on each axis, so greys get a and b near
    // 0.
    float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
    float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
    float fx = F(x), fy = F(y), fz = F(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

}  // namespace

float ColorDifference::Between(engine::Color a, engine::Color b) {
    Lab p = ToLab(a), q = ToLab(b);
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

}  // namespace quenlit
