// The games service's address as the `service-url` setting gives it: "ws://HOST:PORT/PATH"
// (the port defaults to 80, the path to "/"). Anything else is refused with the reason, so
// a mistyped setting is reported once instead of failing in the I/O thread.
#pragma once

#include <optional>
#include <string>

namespace quenlit::platform {

struct ServiceUrl {
    std::string host;
    std::string port;
    std::string path;

    static std::optional<ServiceUrl> Parse(const std::string& text, std::string& why);
};

}  // namespace quenlit::platform
