// Draws a World's scene into a software surface of its screen size, with no window or video
// subsystem, and saves it as PNG (the headless `shot`, the rendering tests). Surface and
// painter are kept between shots and rebuilt only when the screen size changes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class SdlPainter;
class World;

class OffscreenRenderer {
public:
    struct Pixel {
        std::uint8_t r = 0, g = 0, b = 0;
        bool operator==(const Pixel&) const = default;
    };

    OffscreenRenderer();
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // Draws the scene as it is now. False (with the reason on stderr) when no surface of
    // that size can be made.
    bool Render(World& world);
    // Saves the last rendering. False (with the reason on stderr) on failure.
    bool SavePng(const std::string& path) const;
    // Render, then save.
    bool Shot(World& world, const std::string& path) { return Render(world) && SavePng(path); }

    // The colour of the last rendering at a pixel (y down); black outside it.
    Pixel PixelAt(int x, int y) const;
    int width() const { return mSurface ? mSurface->w : 0; }
    int height() const { return mSurface ? mSurface->h : 0; }
    const SdlPainter* painter() const { return mPainter.get(); }

private:
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    struct RendererDeleter {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };
    bool Prepare(int width, int height);

    // Destroyed painter first, then renderer, then the surface it draws on.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> mSurface;
    std::unique_ptr<SDL_Renderer, RendererDeleter> mRenderer;
    std::unique_ptr<SdlPainter> mPainter;
};

}  // namespace engine
