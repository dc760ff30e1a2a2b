/*
 * Turns a seed into a repeatable device address, checks addresses and prepares names for display,
 * in stateless functions that need no order of calls. Derive writes upper-case digits but
 * IsAddress takes either case, so two accepted spellings of one address can differ as strings.
 */
#include "platform/net/LocalAddress.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace quenlit::platform {

std::string LocalAddress::Derive(const std::string& seed) {
    // FNV-1a: stable across runs and builds, unlike std::hash.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : seed) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    unsigned char b[6];
    for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(h >> (8 * i));
    // Bit 1 set means locally administered, bit 0 clear means unicast: 0xFF becomes 0xFE.
    b[0] = static_cast<unsigned char>((b[0] & 0xFC) | 0x02);
    if (b[0] == 0x02 && !b[1] && !b[2] && !b[3] && !b[4] && !b[5]) b[5] = 1;
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

bool LocalAddress::IsAddress(const std::string& s) {
    if (s.size() != 17) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i % 3 == 2 ? s[i] != ':' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

std::string LocalAddress::CleanName(const std::string& s, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(s.size(), maxBytes));
    for (char c : s) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    if (out.size() > maxBytes) {
        // Replacement above was byte for byte, so out[cut] exists. With maxBytes 2, the bytes 61
        // C3 A9 step back from A9 to C3 and leave 61.
        std::size_t cut = maxBytes;
        // Back up over continuation bytes so a multi-byte character is not split.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

std::string LocalAddress::DefaultName() {
    char host[256] = {};
    // The array's last byte stays zero, so a host name cut short still ends.
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) return host;
    return "Quenlit";
}

}  // namespace quenlit::platform
