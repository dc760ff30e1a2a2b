/*
 * Converts between PNG and raw pixels through libpng's simplified png_image calls. Decoding runs
 * in two stages, header then pixels, so the size is known before pixel memory is allocated.
 * Writing takes one call, after padded rows have been packed.
 */
#include "engine/PngFile.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "engine/ImageDecoder.h"

namespace engine {

namespace {

// Frees what libpng holds for an image on every way out.
struct Image {
    png_image image;
    Image() {
        std::memset(&image, 0, sizeof image);
        // libpng refuses a png_image whose version is not set, so this must follow the memset.
        image.version = PNG_IMAGE_VERSION;
    }
    ~Image() { png_image_free(&image); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
};

}  // namespace

PixelImageRef PngFile::Decode(const std::string& bytes) {
    Image in;
    if (!png_image_begin_read_from_memory(&in.image, bytes.data(), bytes.size())) return nullptr;
    // Checked before the allocation below, which a small file claiming huge sides would otherwise
    // inflate.
    if (in.image.width == 0 || in.image.height == 0 || in.image.width > ImageDecoder::MAX_SIDE || in.image.height > ImageDecoder::MAX_SIDE)
        return nullptr;
    // RGBA in memory order, as PixelImage keeps it.
    in.image.format = PNG_FORMAT_RGBA;
    auto picture = std::make_shared<PixelImage>(static_cast<int>(in.image.width), static_cast<int>(in.image.height));
    if (!png_image_finish_read(&in.image, nullptr, picture->rgba.data(), 0, nullptr)) return nullptr;
    return picture;
}

std::string PngFile::WriteRgb(const std::string& path, int width, int height, const std::uint8_t* rgb, std::ptrdiff_t stride) {
    // The product is computed as ptrdiff_t, so a large width cannot overflow int; a negative
    // stride is refused too.
    if (width <= 0 || height <= 0 || !rgb || stride < std::ptrdiff_t{3} * width) return "no picture to write";
    Image out;
    out.image.width = static_cast<png_uint_32>(width);
    out.image.height = static_cast<png_uint_32>(height);
    out.image.format = PNG_FORMAT_RGB;
    // libpng wants rows a whole number of pixels apart; a surface pads its rows to four bytes.
    const auto rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> packed;
    // At width 5 a row holds 15 bytes but may be padded to 16, which is no multiple of 3, so rows
    // are copied together.
    if (static_cast<std::size_t>(stride) != rowBytes) {
        packed.resize(rowBytes * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) std::memcpy(&packed[rowBytes * static_cast<std::size_t>(y)], rgb + stride * y, rowBytes);
        rgb = packed.data();
    }
    // Row stride 0 tells libpng the rows are contiguous.
    if (!png_image_write_to_file(&out.image, path.c_str(), 0, rgb, 0, nullptr)) return out.image.message;
    return {};
}

void PngFile::InstallDecoder() { ImageDecoder::Install(Decode); }

}  // namespace engine
