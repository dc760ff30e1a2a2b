// Message framing on a local link (the Bluetooth and Wi-Fi Direct stand-ins): a 4-byte
// big-endian length, then that many bytes, at most MAX_FRAME of them. The decoder holds at most one frame plus what the
// last read brought, so a peer announcing a huge length cannot make us allocate it: the
// decoder reports TooLong and the link is closed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quenlit::platform {

class FrameDecoder {
public:
    static constexpr std::size_t MAX_FRAME = 64 * 1024;

    // The frame for a payload, or nothing when it is longer than MAX_FRAME.
    static std::optional<std::string> Encode(std::string_view payload);

    enum class Result { NeedMore, Frame, TooLong };
    void Feed(const char* data, std::size_t size);
    // The next whole frame's payload, if one is there.
    Result Next(std::string& payload);
    std::size_t buffered() const { return mBuffer.size() - mOffset; }

private:
    std::string mBuffer;
    std::size_t mOffset = 0;
};

}  // namespace quenlit::platform
