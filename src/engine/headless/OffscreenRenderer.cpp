/*
 * Renders a World into memory with SDL's software renderer and reads the result back as a PNG or
 * single pixels. Render first calls Prepare, which builds surface, renderer and painter in that
 * order, each resting on the one before. SavePng and PixelAt read the same surface, so they need a
 * Render that succeeded before them.
 */
#include "engine/headless/OffscreenRenderer.h"

#include <cstdio>
#include <memory>

#include "engine/PngFile.h"
#include "engine/SceneRenderer.h"
#include "engine/World.h"
#include "engine/sdl/SdlPainter.h"

namespace engine {

namespace {
// A --screen typo must not ask for gigabytes.
constexpr int MAX_SIDE_PX = 8192;
}  // namespace

OffscreenRenderer::OffscreenRenderer() = default;
OffscreenRenderer::~OffscreenRenderer() = default;

bool OffscreenRenderer::Prepare(int width, int height) {
    if (mSurface && mSurface->w == width && mSurface->h == height) return true;
    // Dropped before the size check, so a refused size also discards the last picture: SavePng
    // then fails and PixelAt gives black.
    mPainter.reset();
    mRenderer.reset();
    mSurface.reset();
    if (width <= 0 || height <= 0 || width > MAX_SIDE_PX || height > MAX_SIDE_PX) {
        std::fprintf(stderr, "quenlit: cannot render a %dx%d screen\n", width, height);
        return false;
    }
    // No alpha channel: a shot is what a person sees, never see-through.
    mSurface.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    if (mSurface) mRenderer.reset(SDL_CreateSoftwareRenderer(mSurface.get()));
    if (!mRenderer) {
        std::fprintf(stderr, "quenlit: cannot render offscreen: %s\n", SDL_GetError());
        // A surface kept without a painter would pass the size match on the next call, and Render
        // would dereference null.
        mSurface.reset();
        return false;
    }
    mPainter = std::make_unique<SdlPainter>(mRenderer.get());
    return true;
}

bool OffscreenRenderer::Render(World& world) {
    if (!Prepare(world.screen().width, world.screen().height)) return false;
    RenderScene(world, *mPainter);
    // The painter and the renderer both batch; the surface holds the picture only after both flush.
    mPainter->Flush();
    SDL_RenderFlush(mRenderer.get());
    return true;
}

bool OffscreenRenderer::SavePng(const std::string& path) const {
    if (!mSurface) {
        std::fprintf(stderr, "quenlit: nothing rendered to save as %s\n", path.c_str());
        return false;
    }
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgb(SDL_ConvertSurfaceFormat(mSurface.get(), SDL_PIXELFORMAT_RGB24, 0), &SDL_FreeSurface);
    // An empty string means success. Rows can be padded, hence the pitch: at width 5 a row has 15
    // bytes of colour but may occupy 16.
    std::string why = rgb ? PngFile::WriteRgb(path, rgb->w, rgb->h, static_cast<const std::uint8_t*>(rgb->pixels), rgb->pitch) : SDL_GetError();
    if (!why.empty()) {
        std::fprintf(stderr, "quenlit: cannot save %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    return true;
}

OffscreenRenderer::Pixel OffscreenRenderer::PixelAt(int x, int y) const {
    if (!mSurface || x < 0 || y < 0 || x >= mSurface->w || y >= mSurface->h) return {};
    // Pitch counts bytes, so the row is found before the cast to 32-bit pixels: with pitch 40,
    // pixel (3, 2) starts at byte 2 * 40 + 3 * 4 = 92.
    const auto* row = static_cast<const Uint8*>(mSurface->pixels) + y * mSurface->pitch;
    Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    Pixel p;
    SDL_GetRGB(value, mSurface->format, &p.r, &p.g, &p.b);
    return p;
}

}  // namespace engine
