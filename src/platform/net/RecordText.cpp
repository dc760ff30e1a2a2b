/*
 * Writes records as a header line followed by key=value lines, and reads them back strictly: one
 * unexpected, repeated or missing key refuses the whole record. Nothing is escaped, so a key must
 * hold no '=' or newline and a value no newline.
 */
#include "platform/net/RecordText.h"

#include <algorithm>

#include "engine/ParseInt.h"

namespace quenlit::platform {

std::string RecordText::Write(std::string_view header, const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string text(header);
    text += '\n';
    for (const auto& [key, value] : fields) text += key + "=" + value + "\n";
    return text;
}

std::optional<RecordText::Fields> RecordText::Read(std::string_view text, std::string_view header, std::initializer_list<std::string_view> keys) {
    std::size_t end = text.find('\n');
    if (text.substr(0, end) != header) return std::nullopt;
    Fields fields;
    // The last newline is optional, but an empty line between fields is refused for lack of '='.
    while (end != std::string_view::npos && end + 1 < text.size()) {
        const std::size_t start = end + 1;
        end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view key = line.substr(0, eq);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) return std::nullopt;
        if (!fields.emplace(std::string(key), std::string(line.substr(eq + 1))).second) return std::nullopt;
    }
    // Keys are known and unique by now, so an equal count means none is missing.
    if (fields.size() != keys.size()) return std::nullopt;
    return fields;
}

// Nineteen characters are as many as the largest 64-bit signed value has; longer text is refused
// even when it is just zero-padded.
std::optional<long long> RecordText::Number(std::string_view text, long long min, long long max) {
    // The program's parser takes a minus sign for signed numbers; records carry none.
    if (text.size() > 19 || text.starts_with('-')) return std::nullopt;
    return engine::ParseInt<long long>(text, min, max);
}

}  // namespace quenlit::platform
