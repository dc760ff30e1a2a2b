/*
 * Hashes a picture's size and bytes and keeps the result until Changed() clears the flag.
 */
#include "engine/PixelImage.h"

namespace engine {

std::uint64_t PixelImage::Fingerprint() const {
    if (mFingerprintKnown) return mFingerprint;
    // FNV-1a over the size and the bytes, eight at a time.
    constexpr std::uint64_t PRIME = 1099511628211ull;
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&](std::uint64_t v) { h = (h ^ v) * PRIME; };
    mix(static_cast<std::uint64_t>(width));
    mix(static_cast<std::uint64_t>(height));
    std::size_t i = 0;
    for (; i + 8 <= rgba.size(); i += 8) {
        std::uint64_t word = 0;
        // Assembled lowest byte first, so the hash does not depend on the machine's byte order.
        for (int k = 0; k < 8; ++k) word |= std::uint64_t(rgba[i + static_cast<std::size_t>(k)]) << (8 * k);
        mix(word);
    }
    // An odd number of pixels leaves four bytes over.
    for (; i < rgba.size(); ++i) mix(rgba[i]);
    mFingerprint = h;
    mFingerprintKnown = true;
    return h;
}

}  // namespace engine
