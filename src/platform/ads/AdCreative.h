// One advert as quenlit-server's /ads routes answer it, read without trusting it: a
// creative of the kind asked for with a headline, a target address and a picture, or why
// there is none ("no fill", or what was wrong with the answer). A target that is a path
// of the server is made whole against the endpoint; anything but an http(s) address is
// refused, so a tap can only ever open a web page.
#pragma once

#include <optional>
#include <string>

namespace quenlit::platform {

struct AdCreative {
    std::string id;
    std::string headline;
    std::string target;
    std::string png;  // the picture's bytes

    static constexpr std::size_t MAX_HEADLINE_CHARS = 80;

    static std::optional<AdCreative> Parse(const std::string& answer, const std::string& kind, const std::string& endpoint,
                                           std::string& why);
    // Standard base64; nothing when the text is not.
    static std::optional<std::string> FromBase64(const std::string& text);
};

}  // namespace quenlit::platform
