// Turns a case's description into a test-name suffix ("a destroys c" -> "ADestroysC").
#pragma once

#include <cctype>
#include <string>

namespace quenlit::test {

inline std::string CaseName(const char* what) {
    std::string out;
    bool up = true;
    for (const char* p = what; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
            up = false;
        } else {
            up = true;
        }
    }
    return out;
}

}  // namespace quenlit::test
