// The text form of what the stand-in radios keep in their rendezvous folders and say in
// their handshakes: a header line naming the kind and version, then one "key=value" line
// per field. A reader asks for exactly the keys it knows: anything else (another header, a
// missing, repeated or unknown key, a line without "=") is not a record of that kind. Both
// sides of every folder and link are ours, so the writer never produces what the reader
// refuses; what a stranger writes is refused whole.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenlit::platform {

class RecordText {
public:
    RecordText() = delete;

    using Fields = std::map<std::string, std::string, std::less<>>;

    // The header, then the fields in the order given. A value must not hold a line break
    // (names are cleaned before they get here).
    static std::string Write(std::string_view header, const std::vector<std::pair<std::string, std::string>>& fields);
    // The fields when `text` is exactly `header` and `keys`, each once; values as written.
    static std::optional<Fields> Read(std::string_view text, std::string_view header, std::initializer_list<std::string_view> keys);
    // A field's whole decimal number within [min, max]: digits only (no sign, no spaces),
    // at most 19 of them, which holds every number the records carry.
    static std::optional<long long> Number(std::string_view text, long long min, long long max);
};

}  // namespace quenlit::platform
