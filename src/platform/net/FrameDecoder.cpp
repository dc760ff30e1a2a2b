/*
 * Packs one message into a length-prefixed frame and cuts a received byte stream back into
 * messages. After each Feed, call Next until it stops returning Frame, since one read may bring
 * several frames or half of one.
 */
#include "platform/net/FrameDecoder.h"

#include <cstdint>

namespace quenlit::platform {

std::optional<std::string> FrameDecoder::Encode(std::string_view payload) {
    if (payload.size() > MAX_FRAME) return std::nullopt;
    const auto n = static_cast<std::uint32_t>(payload.size());
    std::string frame;
    frame.reserve(4 + payload.size());
    frame += static_cast<char>((n >> 24) & 0xFF);
    frame += static_cast<char>((n >> 16) & 0xFF);
    frame += static_cast<char>((n >> 8) & 0xFF);
    frame += static_cast<char>(n & 0xFF);
    frame.append(payload);
    return frame;
}

void FrameDecoder::Feed(const char* data, std::size_t size) {
    // Drop what was handed out before growing, so the buffer stays about one frame long.
    if (mOffset > 0) {
        mBuffer.erase(0, mOffset);
        mOffset = 0;
    }
    mBuffer.append(data, size);
}

FrameDecoder::Result FrameDecoder::Next(std::string& payload) {
    if (buffered() < 4) return Result::NeedMore;
    const auto* p = reinterpret_cast<const unsigned char*>(mBuffer.data() + mOffset);
    // Going through unsigned char keeps bytes from 0x80 up from turning negative; 00 00 01 02
    // gives 258.
    const std::uint32_t n = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    if (n > MAX_FRAME) return Result::TooLong;
    // mOffset stays on the length until the whole payload is there, so the next call reads it
    // again.
    if (buffered() < 4 + std::size_t{n}) return Result::NeedMore;
    payload.assign(mBuffer, mOffset + 4, n);
    mOffset += 4 + n;
    return Result::Frame;
}

}  // namespace quenlit::platform
