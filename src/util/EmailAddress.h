// The feedback form's e-mail check: the game's one address pattern, compiled once.
// IsValid answers whether the whole text is an address the maker can answer; it never
// throws, and text that is not valid UTF-8 is simply not an address.
#pragma once

#include <string_view>

namespace quenlit {

class EmailAddress {
public:
    EmailAddress() = delete;

    static bool IsValid(std::string_view text);

    // The pattern as compiled, applied ignoring letter case. Its two conditions test,
    // without consuming, for a leading double quote and for an opening square bracket.
    static const char* const PATTERN;
};

}  // namespace quenlit
