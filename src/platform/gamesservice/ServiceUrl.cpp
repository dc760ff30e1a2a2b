#include "platform/gamesservice/ServiceUrl.h"

#include "engine/ParseInt.h"

namespace quenlit::platform {

std::optional<ServiceUrl> ServiceUrl::Parse(const std::string& text, std::string& why) {
    const std::string scheme = "ws://";
    if (text.compare(0, scheme.size(), scheme) != 0) {
        why = "the address must start with ws://";
        return std::nullopt;
    }
    std::string rest = text.substr(scheme.size());
    std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    ServiceUrl url;
    url.path = slash == std::string::npos ? "/" : rest.substr(slash);
    // For "HOST:81/a" the authority is "HOST:81", giving host "HOST", port "81" and path "/a";
    // plain "HOST" gets "80" and "/".
    std::size_t colon = authority.rfind(':');
    url.host = authority.substr(0, colon);
    url.port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
    // Refusing "@" and brackets rules out user names and bracketed IPv6 addresses.
    if (url.host.empty() || url.host.find_first_of("@[] ") != std::string::npos) {
        why = "no usable host in the address";
        return std::nullopt;
    }
    // Only a range check: the port stays text, as the resolver takes it.
    if (!engine::ParseInt<int>(url.port, 1, 65535)) {
        why = "the port must be a number from 1 to 65535";
        return std::nullopt;
    }
    for (unsigned char c : url.path)
        if (c <= ' ' || c == 0x7f) {
            why = "the path may not hold spaces or control characters";
            return std::nullopt;
        }
    return url;
}

}  // namespace quenlit::platform
