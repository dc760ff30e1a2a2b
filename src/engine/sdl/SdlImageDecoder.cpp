/*
 * Turns encoded image bytes in memory into a PixelImage through SDL2_image, once installed as
 * ImageDecoder's decode function; bytes SDL cannot decode give null.
 */
#include "engine/sdl/SdlImageDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

#include "engine/ImageDecoder.h"

namespace engine {

namespace {

PixelImageRef DecodeWithSdl(const std::string& bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    // The 1 has IMG_Load_RW close rw even when decoding fails, so rw is never freed here.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> loaded(IMG_Load_RW(rw, 1), SDL_FreeSurface);
    if (!loaded || loaded->w <= 0 || loaded->h <= 0 || loaded->w > ImageDecoder::MAX_SIDE || loaded->h > ImageDecoder::MAX_SIDE) return nullptr;
    // RGBA in memory order, as PixelImage keeps it.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    if (!rgba) return nullptr;
    auto image = std::make_shared<PixelImage>(rgba->w, rgba->h);
    const auto rowBytes = static_cast<std::size_t>(rgba->w) * 4;
    // Row by row, since SDL may pad its rows: pitch can exceed rowBytes, while the target rows are
    // packed (width 3: 12 bytes each).
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&image->rgba[static_cast<std::size_t>(y) * rowBytes], static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch, rowBytes);
    return image;
}

}  // namespace

void InstallSdlImageDecoder() { ImageDecoder::Install(DecodeWithSdl); }

}  // namespace engine
