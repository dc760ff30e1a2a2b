// PNG in and out over libpng, which the font renderer loads anyway: reading an advert's
// picture (installed as the engine's image decoder) and writing screenshots. Reading
// answers null for bytes that are not a PNG, a damaged one, or one larger than
// ImageDecoder::MAX_SIDE on either side; writing says why it failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/PixelImage.h"

namespace engine {

class PngFile {
public:
    PngFile() = delete;

    static PixelImageRef Decode(const std::string& bytes);
    // Writes rows of 8-bit RGB, `stride` bytes apart, as an opaque picture. Empty on
    // success, else why not.
    static std::string WriteRgb(const std::string& path, int width, int height, const std::uint8_t* rgb, std::ptrdiff_t stride);
    // Makes Decode the engine's image decoder.
    static void InstallDecoder();
};

}  // namespace engine
