/*
 * Walks UTF-8 text by character: SequenceLength validates one sequence, and the other functions
 * step by its result. Where it returns 0 they step one byte, so malformed text cannot stall a
 * loop.
 */
#include "engine/Utf8.h"

namespace engine::utf8 {

std::size_t SequenceLength(const std::string& s, std::size_t i) {
    if (i >= s.size()) return 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = at(i);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    char32_t cp = 0, min = 0;
    // min is the smallest code point that needs n bytes: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    if ((b & 0xE0) == 0xC0) n = 2, cp = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) n = 3, cp = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) n = 4, cp = b & 0x07, min = 0x10000;
    else return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
        cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

std::size_t Count(const std::string& s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        std::size_t n = SequenceLength(s, i);
        i += n > 0 ? n : 1;
    }
    return count;
}

void PopBack(std::string& s) {
    // Walk forward to find where the last character starts: backing off over
    // continuation bytes alone would eat a malformed tail and the character before it.
    std::size_t last = 0;
    for (std::size_t i = 0; i < s.size();) {
        last = i;
        std::size_t n = SequenceLength(s, i);
        i += n > 0 ? n : 1;
    }
    // For empty text last is still 0, so nothing changes.
    s.resize(last);
}

std::string Clean(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = SequenceLength(s, i);
        if (n > 0) out.append(s, i, n);
        i += n > 0 ? n : 1;
    }
    return out;
}

std::string Prefix(const std::string& s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t count = 0; i < s.size() && count < n; ++count) {
        std::size_t len = SequenceLength(s, i);
        i += len > 0 ? len : 1;
    }
    // i rests on a character boundary, or at the end when s has n characters or fewer.
    return s.substr(0, i);
}

}  // namespace engine::utf8
