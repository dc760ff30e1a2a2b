// Colours as text for the event log and scripts: "RRGGBBAA" in upper-case hex.
#pragma once

#include <cstdio>
#include <string>

#include "engine/Math.h"

namespace quenlit {

inline std::string ColorToHex(engine::Color c) {
    auto b = [](float v) { return static_cast<unsigned>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", b(c.r), b(c.g), b(c.b), b(c.a));
    return buf;
}

}  // namespace quenlit
