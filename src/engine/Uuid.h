// Whether a text is a UUID in its 36-character form (8-4-4-4-12 hexadecimal digits).
#pragma once

#include <cctype>
#include <cstddef>
#include <string_view>

namespace engine {

inline bool IsUuid(std::string_view s) {
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

}  // namespace engine
