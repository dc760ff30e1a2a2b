// One JSON line per event on stderr: {"t":"2026-12-25T01:02:03.456Z","ev":"signin",...}.
// Callers never pass a password or a token; lines from several threads never interleave.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace quenlit::server {

class Log {
public:
    static void Enable(bool on);
    static void Event(std::string_view ev, nlohmann::json fields = nlohmann::json::object());
};

}  // namespace quenlit::server
