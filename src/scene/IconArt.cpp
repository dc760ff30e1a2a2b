#include "scene/IconArt.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace quenlit {

namespace {

constexpr int kSize = 128;
constexpr int kSamples = 4;  // per side of a pixel: 16 samples smooth the edges

// Shapes in a unit square, x right and y down, 0 to 1. Each answers whether a point is
// inside, and how far at least the point is from its edge: a pixel that far from every
// edge is wholly in or out, so only the pixels on an edge are sampled.
struct Shape {
    enum class Kind { Disc, Stroke, Arc, Polygon, RoundedSquare } kind;
    float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    std::vector<float> xy;  // a polygon's corners; an arc's two straight ends

    bool Inside(float x, float y) const;
    float Clearance(float x, float y) const;
};

float SegmentDistance(float x, float y, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    float px = ax + t * dx - x, py = ay + t * dy - y;
    return std::sqrt(px * px + py * py);
}

bool Shape::Inside(float x, float y) const {
    switch (kind) {
        case Kind::Disc:  // centre (a, b), radius c
            return (x - a) * (x - a) + (y - b) * (y - b) <= c * c;
        case Kind::Stroke: {  // from (a, b) to (c, d), half width e, round ends
            float dx = c - a, dy = d - b;
            float t = std::clamp(((x - a) * dx + (y - b) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
            float px = a + t * dx - x, py = b + t * dy - y;
            return px * px + py * py <= e * e;
        }
        case Kind::Arc: {  // centre (a, b), radius c, half width d, angles e to f
            float dist = std::hypot(x - a, y - b);
            float angle = std::atan2(y - b, x - a);
            return std::fabs(dist - c) <= d && angle >= e && angle <= f;
        }
        case Kind::Polygon: {  // even-odd, so a star's points need no convex pieces
            bool inside = false;
            std::size_t n = xy.size() / 2;
            for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
            }
            return inside;
        }
        case Kind::RoundedSquare: {  // corner (a, b), side c, corner radius d
            float qx = std::max(std::fabs(x - (a + c / 2)) - (c / 2 - d), 0.0f);
            float qy = std::max(std::fabs(y - (b + c / 2)) - (c / 2 - d), 0.0f);
            return qx * qx + qy * qy <= d * d;
        }
    }
    return false;
}

float Shape::Clearance(float x, float y) const {
    switch (kind) {
        case Kind::Disc:
            return std::fabs(std::sqrt((x - a) * (x - a) + (y - b) * (y - b)) - c);
        case Kind::Stroke:
            return std::fabs(SegmentDistance(x, y, a, b, c, d) - e);
        case Kind::Arc: {
            // The edge lies on the two circles and the two straight ends.
            float dist = std::sqrt((x - a) * (x - a) + (y - b) * (y - b));
            float around = std::min(std::fabs(dist - (c - d)), std::fabs(dist - (c + d)));
            for (std::size_t i = 0; i + 3 < xy.size(); i += 4) around = std::min(around, SegmentDistance(x, y, xy[i], xy[i + 1], xy[i + 2], xy[i + 3]));
            return around;
        }
        case Kind::Polygon: {
            float around = 2;
            std::size_t n = xy.size() / 2;
            for (std::size_t i = 0, j = n - 1; i < n; j = i++) around = std::min(around, SegmentDistance(x, y, xy[2 * j], xy[2 * j + 1], xy[2 * i], xy[2 * i + 1]));
            return around;
        }
        case Kind::RoundedSquare: {
            float dx = std::fabs(x - (a + c / 2)) - (c / 2 - d), dy = std::fabs(y - (b + c / 2)) - (c / 2 - d);
            float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
            return std::fabs(std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f) - d);
        }
    }
    return 0;
}

Shape Disc(float cx, float cy, float r) { return {Shape::Kind::Disc, cx, cy, r, 0, 0, 0, {}}; }
// A thick line with round ends.
Shape Stroke(float ax, float ay, float bx, float by, float halfWidth) { return {Shape::Kind::Stroke, ax, ay, bx, by, halfWidth, 0, {}}; }
// A ring between two radii, kept to the angles (radians, 0 pointing right) it spans.
Shape Arc(float cx, float cy, float r, float halfWidth, float fromAngle, float toAngle) {
    std::vector<float> ends;
    for (float angle : {fromAngle, toAngle})
        for (float radius : {r - halfWidth, r + halfWidth}) ends.insert(ends.end(), {cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    return {Shape::Kind::Arc, cx, cy, r, halfWidth, fromAngle, toAngle, std::move(ends)};
}
Shape Polygon(std::vector<float> xy) { return {Shape::Kind::Polygon, 0, 0, 0, 0, 0, 0, std::move(xy)}; }
Shape RoundedSquare(float x0, float y0, float side, float radius) { return {Shape::Kind::RoundedSquare, x0, y0, side, radius, 0, 0, {}}; }

// The share of a pixel's samples inside any of the shapes, in sixteenths.
int Coverage(const std::vector<Shape>& shapes, int px, int py) {
    int hits = 0;
    for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
            float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) / kSize;
            float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) / kSize;
            for (const Shape& s : shapes)
                if (s.Inside(x, y)) {
                    ++hits;
                    break;
                }
        }
    return hits;
}

// Whole-or-nothing when the square of `side` pixels at (px, py) is clear of every edge
// (its samples lie within side * 0.71 pixels of its centre: allow a pixel more); else -1.
int UniformCoverage(const std::vector<Shape>& shapes, int px, int py, int side) {
    float half = static_cast<float>(side) / 2;
    float cx = (static_cast<float>(px) + half) / kSize, cy = (static_cast<float>(py) + half) / kSize;
    float clear = (half * 1.415f + 1) / kSize;
    for (const Shape& s : shapes)
        if (s.Clearance(cx, cy) <= clear) return -1;
    for (const Shape& s : shapes)
        if (s.Inside(cx, cy)) return kSamples * kSamples;
    return 0;
}

engine::PixelImageRef Draw(const std::vector<Shape>& shapes) {
    constexpr int kTile = 8;
    auto img = std::make_shared<engine::PixelImage>(kSize, kSize);
    auto put = [&img](int px, int py, int hits) { img->SetPixel(px, py, {1, 1, 1, static_cast<float>(hits) / (kSamples * kSamples)}); };
    // Only tiles and pixels on an edge are sampled; the rest are wholly in or out.
    for (int ty = 0; ty < kSize; ty += kTile)
        for (int tx = 0; tx < kSize; tx += kTile) {
            int tile = UniformCoverage(shapes, tx, ty, kTile);
            for (int py = ty; py < ty + kTile; ++py)
                for (int px = tx; px < tx + kTile; ++px) {
                    int hits = tile >= 0 ? tile : UniformCoverage(shapes, px, py, 1);
                    put(px, py, hits >= 0 ? hits : Coverage(shapes, px, py));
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
