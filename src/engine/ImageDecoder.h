// Pictures that arrive as bytes (an advert's PNG). The app installs a codec (PngFile's)
// and until then nothing decodes. A decoder answers null for bytes that are not a picture
// it reads or for a picture larger than MAX_SIDE on either side.
#pragma once

#include <string>

#include "engine/PixelImage.h"

namespace engine {

class ImageDecoder {
public:
    using Decode = PixelImageRef (*)(const std::string& bytes);
    static constexpr int MAX_SIDE = 4096;

    static void Install(Decode decode);
    static PixelImageRef DecodeImage(const std::string& bytes);
};

}  // namespace engine
