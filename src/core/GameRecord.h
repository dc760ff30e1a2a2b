// One game as it was played: the board size, who played (names and colours, the computer
// and its level), each side in order with the player who drew it, and the hints taken.
// The same value is a finished game kept for replays and a one-device game in progress
// kept for "Continue". Its text form ends with a checksum; Parse refuses any text that is
// not exactly such a record (a damaged or edited file, a side that is not playable where
// it stands, a side given to the player whose turn it was not) and says why in words.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Board.h"
#include "core/OpponentLevel.h"
#include "engine/Math.h"

namespace quenlit {

struct GameRecord {
    struct Move {
        int side = 0;
        int player = 0;
        bool operator==(const Move&) const = default;
    };

    int size = 5;
    bool networked = false;
    int local = 0;  // the player this device's person was: the result is told from their side
    bool ai = false;
    OpponentLevel level = OpponentLevel::Classic;
    std::array<std::string, 2> names;
    std::array<engine::Color, 2> colors{};
    int hints = 0;
    std::vector<Move> moves;
    // What a game in progress needs to go on as it was.
    bool aiStarts = false;  // the computer drew the first side
    int aiStartSide = 0;
    bool firstMove = true;

    bool operator==(const GameRecord&) const = default;
    // Everything but the moves is the same (a field added above belongs here too).
    bool SameHead(const GameRecord& o) const {
        return size == o.size && networked == o.networked && local == o.local && ai == o.ai && level == o.level && names == o.names &&
               colors == o.colors && hints == o.hints && aiStarts == o.aiStarts && aiStartSide == o.aiStartSide && firstMove == o.firstMove;
    }

    std::string Serialize() const;
    // Serialize's pieces, for a writer that keeps parts between saves (core/RecordText.h):
    // every line down to "hints N"; the "moves N" line; one move's line; the checksum as
    // it stands after `text` from `state` (a fresh one to start); the closing line.
    static constexpr std::uint32_t CHECKSUM_START = 2166136261u;
    static constexpr std::uint32_t CHECKSUM_PRIME = 16777619u;
    void AppendHead(std::string& out) const;
    static void AppendMoveCount(std::string& out, std::size_t count);
    static void AppendMove(std::string& out, const Move& m);
    static std::uint32_t Checksum(std::string_view text, std::uint32_t state = CHECKSUM_START);
    static void AppendCheck(std::string& out, std::uint32_t checksum);
    // The record in the text, or nullopt with the reason in `error`.
    static std::optional<GameRecord> Parse(const std::string& text, std::string& error);
    // The board after every move.
    Board Replayed() const;
};

}  // namespace quenlit
