/*
 * Converts opponent levels to and from names and stored numbers.
 */
#include "core/OpponentLevel.h"

namespace quenlit {

namespace {
// Indexed by the enum's value, so the order must match it.
constexpr const char* kNames[] = {"classic", "hard", "expert"};
}

std::optional<OpponentLevel> ParseOpponentLevel(std::string_view name) {
    for (int i = 0; i < 3; ++i)
        if (name == kNames[i]) return static_cast<OpponentLevel>(i);
    return std::nullopt;
}

// An out-of-range level is named "classic" instead of reading past the table.
const char* OpponentLevelName(OpponentLevel level) { return kNames[static_cast<int>(OpponentLevelFromInt(static_cast<int>(level)))]; }

OpponentLevel OpponentLevelFromInt(int stored) { return stored >= 0 && stored <= 2 ? static_cast<OpponentLevel>(stored) : OpponentLevel::Classic; }

}  // namespace quenlit
