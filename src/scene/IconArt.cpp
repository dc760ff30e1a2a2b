#include "scene/IconArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace quenlit {

namespace {

constexpr int kSize = 128;
constexpr int kSamples = 4;  // per side of a pixel: 16 samples smooth the edges

// Shapes in a unit square, x right and y down, 0 to 1.
using Shape = std::function<bool(float x, float y)>;

Shape Disc(float cx, float cy, float r) {
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

// A thick line with round ends.
Shape Stroke(float ax, float ay, float bx, float by, float halfWidth) {
    return [=](float x, float y) {
        float dx = bx - ax, dy = by - ay;
        float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        float px = ax + t * dx - x, py = ay + t * dy - y;
        return px * px + py * py <= halfWidth * halfWidth;
    };
}

// A ring between two radii, kept to the angles (radians, 0 pointing right) it spans.
Shape Arc(float cx, float cy, float r, float halfWidth, float fromAngle, float toAngle) {
    return [=](float x, float y) {
        float d = std::hypot(x - cx, y - cy);
        float a = std::atan2(y - cy, x - cx);
        return std::fabs(d - r) <= halfWidth && a >= fromAngle && a <= toAngle;
    };
}

// Even-odd fill, so a star's points need no convex pieces.
Shape Polygon(std::vector<float> xy) {
    return [pts = std::move(xy)](float x, float y) {
        bool inside = false;
        std::size_t n = pts.size() / 2;
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            float xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        return inside;
    };
}

Shape RoundedSquare(float x0, float y0, float side, float radius) {
    return [=](float x, float y) {
        float qx = std::max(std::fabs(x - (x0 + side / 2)) - (side / 2 - radius), 0.0f);
        float qy = std::max(std::fabs(y - (y0 + side / 2)) - (side / 2 - radius), 0.0f);
        return qx * qx + qy * qy <= radius * radius;
    };
}

engine::PixelImageRef Draw(const std::vector<Shape>& shapes) {
    auto img = std::make_shared<engine::PixelImage>(kSize, kSize);
    for (int py = 0; py < kSize; ++py) {
        for (int px = 0; px < kSize; ++px) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) / kSize;
                    float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) / kSize;
                    for (const Shape& s : shapes)
                        if (s(x, y)) {
                            ++hits;
                            break;
                        }
                }
            img->SetPixel(px, py, {1, 1, 1, static_cast<float>(hits) / (kSamples * kSamples)});
        }
    }
    return img;
}

std::vector<Shape> Speaker() {
    return {Polygon({0.14f, 0.38f, 0.3f, 0.38f, 0.5f, 0.2f, 0.5f, 0.8f, 0.3f, 0.62f, 0.14f, 0.62f})};
}

}  // namespace

engine::PixelImageRef IconArt::SoundOn() {
    static engine::PixelImageRef img = [] {
        std::vector<Shape> s = Speaker();
        constexpr float q = std::numbers::pi_v<float> / 4;
        s.push_back(Arc(0.5f, 0.5f, 0.16f, 0.035f, -q, q));
        s.push_back(Arc(0.5f, 0.5f, 0.3f, 0.035f, -q, q));
        return Draw(s);
    }();
    return img;
}

engine::PixelImageRef IconArt::SoundOff() {
    static engine::PixelImageRef img = [] {
        std::vector<Shape> s = Speaker();
        s.push_back(Stroke(0.62f, 0.38f, 0.84f, 0.62f, 0.035f));
        s.push_back(Stroke(0.62f, 0.62f, 0.84f, 0.38f, 0.035f));
        return Draw(s);
    }();
    return img;
}

engine::PixelImageRef IconArt::Share() {
    static engine::PixelImageRef img = Draw({Disc(0.28f, 0.5f, 0.1f), Disc(0.72f, 0.26f, 0.1f), Disc(0.72f, 0.74f, 0.1f),
                                              Stroke(0.28f, 0.5f, 0.72f, 0.26f, 0.035f), Stroke(0.28f, 0.5f, 0.72f, 0.74f, 0.035f)});
    return img;
}

engine::PixelImageRef IconArt::Star() {
    static engine::PixelImageRef img = [] {
        std::vector<float> pts;
        for (int i = 0; i < 10; ++i) {
            float a = -std::numbers::pi_v<float> / 2 + static_cast<float>(i) * std::numbers::pi_v<float> / 5;
            float r = i % 2 == 0 ? 0.4f : 0.17f;
            pts.push_back(0.5f + r * std::cos(a));
            pts.push_back(0.53f + r * std::sin(a));
        }
        return Draw({Polygon(pts)});
    }();
    return img;
}

engine::PixelImageRef IconArt::MoreGames() {
    static engine::PixelImageRef img = Draw({RoundedSquare(0.2f, 0.2f, 0.26f, 0.06f), RoundedSquare(0.54f, 0.2f, 0.26f, 0.06f),
                                              RoundedSquare(0.2f, 0.54f, 0.26f, 0.06f), RoundedSquare(0.54f, 0.54f, 0.26f, 0.06f)});
    return img;
}

engine::PixelImageRef IconArt::Back() {
    static engine::PixelImageRef img =
        Draw({Stroke(0.24f, 0.5f, 0.78f, 0.5f, 0.045f), Stroke(0.24f, 0.5f, 0.46f, 0.28f, 0.045f), Stroke(0.24f, 0.5f, 0.46f, 0.72f, 0.045f)});
    return img;
}

engine::PixelImageRef IconArt::Info() {
    static engine::PixelImageRef img = Draw({Disc(0.5f, 0.27f, 0.065f), Stroke(0.5f, 0.43f, 0.5f, 0.76f, 0.05f)});
    return img;
}

}  // namespace quenlit
