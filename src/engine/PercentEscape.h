// The program's one %XX writer. Every text format of ours escapes a different set of
// bytes (a stored record its spaces, a script its '#', a form body all but -._~ and
// alphanumerics), so the caller says which, as a test on the byte and its place in the
// text; the byte is then written as '%' and two upper-case hex digits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// What a form body or URL keeps as it is (letters, digits and -._~), as curl keeps them.
inline bool IsUrlUnreserved(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_' ||
           c == '~';
}

// needsEscape(byte, index) says whether text[index] is written as %XX.
template <class NeedsEscape>
void AppendPercentEscaped(std::string& out, std::string_view text, NeedsEscape needsEscape) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (needsEscape(c, i)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
}

template <class NeedsEscape>
std::string PercentEscaped(std::string_view text, NeedsEscape needsEscape) {
    std::string out;
    AppendPercentEscaped(out, text, needsEscape);
    return out;
}

}  // namespace engine
