// How strong the computer opponent plays. Classic is the game's original opponent and the
// default; Hard and Expert are core/HardOpponent.h and core/ExpertOpponent.h. The level is
// stored as its number, so the numbers never change.
#pragma once

#include <optional>
#include <string_view>

namespace quenlit {

enum class OpponentLevel { Classic = 0, Hard = 1, Expert = 2 };

// "classic", "hard", "expert"; nothing for any other text.
std::optional<OpponentLevel> ParseOpponentLevel(std::string_view name);
const char* OpponentLevelName(OpponentLevel level);
// A stored number read back; anything out of range is Classic.
OpponentLevel OpponentLevelFromInt(int stored);

}  // namespace quenlit
