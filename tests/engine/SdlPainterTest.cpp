#include "engine/sdl/SdlPainter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr int W = 240, H = 200;

// A painter over a software renderer, as the headless game has, but set up as asked.
struct Target {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGB888),
                                                                     &SDL_FreeSurface};
    std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> renderer{
        surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr, &SDL_DestroyRenderer};
    std::unique_ptr<SdlPainter> painter;

    explicit Target(const SdlPainter::Options& o) {
        if (renderer) painter = std::make_unique<SdlPainter>(renderer.get(), o);
    }
    Uint32 At(int x, int y) const {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch)[x] & 0xFFFFFFu;
    }
};

PixelImage Checker(int size, Uint8 shade) {
    PixelImage img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) img.SetPixel(x, y, ((x / 4 + y / 4) % 2) ? Color{1, 1, 1} : Color{0, float(shade) / 255.0f, 0.5f});
    return img;
}

// Shapes, texts and pictures interleaved and overlapping, so a draw out of order or on
// the wrong side of a clip changes pixels; the picture changes in place between two
// draws of it in one frame, and many distinct strings fill a small atlas mid-frame.
void PaintFrame(SdlPainter& p) {
    PixelImage picture = Checker(20, 40);
    const std::vector<TextRun> label{{"Draw 12", true, 22, false}};
    p.Clear(Color{0.9f, 0.9f, 0.85f});
    // Big translucent fills over the bare background (drawn over again below), and at the
    // end a big opaque one over other draws: queued, they are copied, not blended.
    p.FillRect({0, 0, float(W), 24}, Color{1, 1, 1, 0.92f});
    p.FillRect({0, 170, float(W), 30}, Color{0.2f, 0.3f, 0.9f, 0.5f});
    for (int i = 0; i < 12; ++i) {
        const float x = float(i * 19);
        p.FillRect({x, 10, 30, 30}, Color{0.8f, 0.1f, 0.1f, 0.6f});
        p.FillCircle({x + 10, 25}, 9, Color{0.1f, 0.2f, 0.9f});
        p.DrawText({x, 5, 40, 40}, {{std::to_string(i * 7919), false, 14, false}}, TextAlign::Left, TextVAlign::Top, Color{0, 0, 0});
        p.FillRoundedRect({x + 2, 30, 34, 8}, 4, Color{0.2f, 0.7f, 0.3f});
    }
    p.DrawPixels({10, 50, 40, 40}, picture, Color{1, 1, 1});
    picture.rgba.assign(picture.rgba.size(), 200);  // changed in place: the next draw shows the new pixels
    picture.Changed();
    p.DrawPixels({30, 60, 40, 40}, picture, Color{1, 0.5f, 0.5f, 0.8f});
    p.SetClip({60, 50, 100, 60});
    p.FillRoundedRect({40, 40, 140, 90}, 20, Color{0.3f, 0.3f, 0.9f, 0.7f});
    p.DrawText({60, 60, 200, 40}, label, TextAlign::Left, TextVAlign::Top, Color{1, 1, 0});
    p.SetClip({100, 100, 0, 10});  // nothing shows through an empty clip
    p.FillRect({0, 0, float(W), float(H)}, Color{0, 0, 0});
    p.ClearClip();
    p.DrawText({0, 120, float(W), 60}, label, TextAlign::Center, TextVAlign::Middle, Color{0.1f, 0.1f, 0.1f});
    p.FillCircle({200, 150}, 40, Color{0.9f, 0.5f, 0.1f, 0.5f});
    p.FillRect({180, 130, 40, 40}, Color{0, 0, 0, 0.3f});
    p.FillRect({0, 150, 120, 45}, Color{0.1f, 0.6f, 0.4f});
    p.Flush();
}

TEST(SdlPainterBatch, QueuedFramesLookAsDrawnOneByOne) {
    using Batch = SdlPainter::Options::Batch;
    Target reference({Batch::Auto, 1024, 2048});
    ASSERT_TRUE(reference.painter) << SDL_GetError();
    PaintFrame(*reference.painter);
    SDL_RenderFlush(reference.renderer.get());
    EXPECT_EQ(reference.painter->stats().batches, 0u) << "a software renderer draws at once";

    struct Case {
        const char* name;
        SdlPainter::Options options;
        bool fillsUp;  // the atlas runs out during the frame
    };
    const Case cases[] = {
        {"one atlas", {Batch::On, 1024, 2048}, false},
        {"an atlas that grows, then starts over, and pictures too big for it", {Batch::On, 64, 128}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(c.options);
        ASSERT_TRUE(t.painter);
        PaintFrame(*t.painter);
        PaintFrame(*t.painter);  // again, over what the first frame left in the caches
        SDL_RenderFlush(t.renderer.get());
        const SdlPainter::Stats& s = t.painter->stats();
        EXPECT_GT(s.batches, 0u);
        if (!c.fillsUp) {
            // A batch per clip change, per picture change, per switch between blended and
            // copied fills and between big flat fills and sprites at most, however many shapes.
            EXPECT_LE(s.batches, 2u * 9u);
            EXPECT_EQ(s.atlasResets, 0u);
        } else if (reference.painter->hasFont()) {
            EXPECT_GT(s.atlasResets, 1u);
        }
        int differ = 0;
        std::string first;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Uint32 a = reference.At(x, y), b = t.At(x, y);
                // Blending rounds a little differently between SDL's blitters.
                bool near = true;
                for (int shift : {0, 8, 16}) near = near && std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) <= 2;
                if (!near && differ++ == 0) first = std::to_string(x) + "," + std::to_string(y);
            }
        EXPECT_EQ(differ, 0) << "first at " << first;
    }
}

}  // namespace
}  // namespace engine
