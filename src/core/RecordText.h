// A game record's text (exactly GameRecord::Serialize's) for a game saved after every
// side. The lines of the last text are kept, and so is what they do to the checksum:
// when the next record's moves go on from the last ones, only the new moves are written
// and only their bytes are summed, so a save costs the same at the end of a big game as
// at its start. The head (names, colours, hints) is written again only when it changed;
// moves that do not go on from the last ones (a side taken back, a new game) are written
// whole.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameRecord.h"

namespace quenlit {

class RecordText {
public:
    // The text of `record`, valid until the next call.
    const std::string& Of(const GameRecord& record) { return Of(record, record.moves); }
    // The text of the record `head` with `moves` in place of its own.
    const std::string& Of(const GameRecord& head, std::span<const GameRecord::Move> moves);

private:
    // The checksum over the head and then the move lines is head * PRIME^bytes + a sum
    // that depends only on the move lines and the head's low byte (the low byte of the
    // running checksum never depends on its higher ones). So the sum is kept for each of
    // the 256 low bytes, and the head, whose move count changes every time, is summed
    // anew at each save.
    struct MoveSums {
        std::array<std::uint32_t, 256> low{};  // the running low byte, by the head's
        std::array<std::uint32_t, 256> sum{};
        std::uint32_t scale = 1;  // PRIME^bytes
        MoveSums() { Reset(); }
        void Reset();
        void Add(std::string_view bytes);
    };

    GameRecord mHead;  // the fields of mHeadText; its moves are unused
    bool mHeadKnown = false;
    std::string mHeadText;  // down to "hints N"
    std::uint32_t mHeadSum = 0;  // the checksum after it
    std::vector<GameRecord::Move> mMoves;  // the moves in mMoveLines
    std::string mMoveLines;
    MoveSums mSums;
    std::string mText;
};

}  // namespace quenlit
