/*
 * Passes bytes to one replaceable, process-wide decoder function, answering null when none is
 * installed or the bytes are empty.
 */
#include "engine/ImageDecoder.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<ImageDecoder::Decode> gDecode{nullptr};
}

void ImageDecoder::Install(Decode decode) { gDecode = decode; }

PixelImageRef ImageDecoder::DecodeImage(const std::string& bytes) {
    Decode decode = gDecode.load();
    return decode && !bytes.empty() ? decode(bytes) : nullptr;
}

}  // namespace engine
