#include "core/RecordText.h"

#include <algorithm>

namespace quenlit {

void RecordText::MoveSums::Reset() {
    for (std::uint32_t b = 0; b < low.size(); ++b) low[b] = b;
    sum.fill(0);
    scale = 1;
}

namespace {

using Lanes = std::array<std::uint32_t, 256>;

// One checksum step, (h ^ c) * PRIME, is (h + (l ^ c) - l) * PRIME for h's low byte l,
// and the low byte of the product is that of (l ^ c) * PRIME.
[[gnu::always_inline]] inline void AddTo(Lanes& low, Lanes& sum, std::string_view bytes) {
    for (unsigned char c : bytes) {
        for (std::size_t b = 0; b < low.size(); ++b) {
            const std::uint32_t l = low[b], x = l ^ c;
            sum[b] = (sum[b] + x - l) * GameRecord::CHECKSUM_PRIME;
            low[b] = (x * GameRecord::CHECKSUM_PRIME) & 0xFFu;
        }
    }
}

void AddPlain(Lanes& low, Lanes& sum, std::string_view bytes) { AddTo(low, sum, bytes); }

#if defined(__x86_64__) && defined(__GNUC__)
// Eight lanes to an instruction where the processor has them: several times faster than
// the baseline's emulated 32-bit multiply.
[[gnu::target("avx2")]] void AddWide(Lanes& low, Lanes& sum, std::string_view bytes) { AddTo(low, sum, bytes); }
const bool kWide = __builtin_cpu_supports("avx2");
#endif

}  // namespace

void RecordText::MoveSums::Add(std::string_view bytes) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (kWide)
        AddWide(low, sum, bytes);
    else
#endif
        AddPlain(low, sum, bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) scale *= GameRecord::CHECKSUM_PRIME;
}

const std::string& RecordText::Of(const GameRecord& record, std::span<const GameRecord::Move> moves) {
    const bool goesOn = moves.size() >= mMoves.size() && std::equal(mMoves.begin(), mMoves.end(), moves.begin());
    if (!goesOn) {
        mMoves.clear();
        mMoveLines.clear();
        mSums.Reset();
    }
    const std::size_t from = mMoveLines.size();
    for (std::size_t i = mMoves.size(); i < moves.size(); ++i) {
        GameRecord::AppendMove(mMoveLines, moves[i]);
        mMoves.push_back(moves[i]);
    }
    mSums.Add(std::string_view(mMoveLines).substr(from));

    if (!mHeadKnown || !record.SameHead(mHead)) {
        mHead = record;
        mHead.moves.clear();
        mHeadText.clear();
        record.AppendHead(mHeadText);
        mHeadSum = GameRecord::Checksum(mHeadText);
        mHeadKnown = true;
    }
    mText = mHeadText;
    const std::size_t count = mText.size();
    GameRecord::AppendMoveCount(mText, moves.size());
    const std::uint32_t head = GameRecord::Checksum(std::string_view(mText).substr(count), mHeadSum);
    mText += mMoveLines;
    GameRecord::AppendCheck(mText, head * mSums.scale + mSums.sum[head & 0xFFu]);
    return mText;
}

}  // namespace quenlit
