// A picture held as pixels (RGBA, 8 bits a channel, row 0 at the top), made by code: the
// colour wheel, icons. Images draw it stretched over their rectangle; the game can read
// a pixel back (the colour wheel picks colours that way).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Tracked.h"

namespace engine {

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4; after the first draw, change it through SetPixel or call Changed()

    PixelImage() = default;
    PixelImage(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {}

    // Colour at (x, y), y from the top; transparent outside the picture.
    Color GetPixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    void SetPixel(int x, int y, Color c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
        auto b = [](float v) { return static_cast<std::uint8_t>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); };
        p[0] = b(c.r), p[1] = b(c.g), p[2] = b(c.b), p[3] = b(c.a);
        Changed();
    }
    // A hash of the size and every pixel, worked out once per change: every recorded frame
    // asks for it, and a banner-sized picture would otherwise cost more than the frame.
    std::uint64_t Fingerprint() const;
    void Changed() {
        mFingerprintKnown = false;
        MarkSceneChanged();
    }

private:
    mutable std::uint64_t mFingerprint = 0;
    mutable bool mFingerprintKnown = false;
};
using PixelImageRef = std::shared_ptr<const PixelImage>;

}  // namespace engine
