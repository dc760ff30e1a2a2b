/*
 * Turns a server's JSON answer into an advert or a reason for having none. Parse checks the JSON,
 * the fill flag, the kind, the target and the picture in that order and stops at the first
 * failure, so `why` names that one; on success `why` is left untouched. FromBase64 decodes the
 * picture and refuses text that is malformed.
 */
#include "platform/ads/AdCreative.h"

#include "engine/Utf8.h"
#include "platform/gamesservice/ServiceJson.h"

namespace quenlit::platform {

std::optional<std::string> AdCreative::FromBase64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    // Padding is required, so the length is a multiple of four. Empty text passes and decodes to
    // no bytes, which Parse then refuses.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + static_cast<std::size_t>(k)];
            bool last = i + 4 == text.size();
            // '=' is accepted only in the last group, in third or fourth place, and in third place
            // only if the fourth is '=' too: "TQ==" and "TWE=" pass, "TQ=A" does not.
            if (c == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0 || (v[k] = value(c)) < 0) return std::nullopt;
        }
        // Four 6-bit values form 24 bits, cut into three bytes. "TWE=" gives 19, 22, 4 and 0,
        // which is 0x4D6100; its one pad drops the last byte and leaves "Ma".
        unsigned bits = static_cast<unsigned>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        out += static_cast<char>((bits >> 16) & 0xff);
        if (pad < 2) out += static_cast<char>((bits >> 8) & 0xff);
        if (pad < 1) out += static_cast<char>(bits & 0xff);
    }
    return out;
}

std::optional<AdCreative> AdCreative::Parse(const std::string& answer, const std::string& kind, const std::string& endpoint,
                                            std::string& why) {
    using namespace json_read;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so is refused below.
    Json j = Json::parse(answer, nullptr, false);
    if (!j.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    const Json* fill = Field(j, "fill");
    if (!fill || !fill->is_boolean()) {
        why = "no fill field";
        return std::nullopt;
    }
    if (!fill->get<bool>()) {
        why = "no fill";
        return std::nullopt;
    }
    if (Str(j, "kind") != kind) {
        why = "a creative of another kind";
        return std::nullopt;
    }
    AdCreative c{Str(j, "id"), Str(j, "headline"), Str(j, "target"), {}};
    c.headline = engine::utf8::Prefix(engine::utf8::Clean(c.headline), MAX_HEADLINE_CHARS);
    if (c.target.starts_with("/")) c.target = endpoint + c.target;
    // Tested after the endpoint is joined on, so a path is judged as the whole address. The scheme
    // must be in lower case, and a space, tab or line break anywhere refuses the target.
    bool web = (c.target.starts_with("http://") || c.target.starts_with("https://")) &&
               c.target.find_first_of(" \t\r\n") == std::string::npos;
    if (!web) {
        why = "a target that is not a web address";
        return std::nullopt;
    }
    std::optional<std::string> png = FromBase64(Str(j, "png"));
    if (!png || png->empty()) {
        why = "no picture";
        return std::nullopt;
    }
    c.png = std::move(*png);
    return c;
}

}  // namespace quenlit::platform
