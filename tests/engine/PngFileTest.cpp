/*
 * Tests PngFile by writing small RGB pictures with WriteRgb, reading the file's bytes and handing
 * them to Decode. The fixture makes a folder named after the process id and TearDown removes it
 * with what the test wrote. The failure cases use the same writer: a good file is cut in half, or
 * one is made a pixel too wide.
 */
#include "engine/PngFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ImageDecoder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class PngFileTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(mDir); }

    // Writes width x height RGB rows `stride` bytes apart, pixel (x, y) = (x, y, x + y),
    // and answers the file's bytes.
    std::string Written(int width, int height, std::ptrdiff_t stride) {
        // The filler 0xee stays in the padding bytes, so a writer that ignored the stride would
        // show it as colour.
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0xee);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &rows[static_cast<std::size_t>(stride * y + 3 * x)];
                p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = static_cast<std::uint8_t>(x + y);
            }
        fs::path path = mDir / "shot.png";
        EXPECT_EQ(PngFile::WriteRgb(path.string(), width, height, rows.data(), stride), "");
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    fs::path mDir = [] {
        fs::path d = fs::temp_directory_path() / ("quenlit-png-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
};

TEST_F(PngFileTest, APictureWrittenReadsBackPixelForPixelAndOpaquePaddedRowsIncluded) {
    // Five pixels take 15 bytes: 15 is a packed row, 16 leaves one padding byte.
    for (std::ptrdiff_t stride : {15, 16}) {
        PixelImageRef back = PngFile::Decode(Written(5, 3, stride));
        ASSERT_TRUE(back) << "stride " << stride;
        ASSERT_EQ(back->width, 5);
        ASSERT_EQ(back->height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const std::uint8_t* p = &back->rgba[static_cast<std::size_t>((y * 5 + x) * 4)];
                EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{x, y, x + y, 255})) << x << "," << y;
            }
    }
}

TEST_F(PngFileTest, WhatIsNoWholePngOrTooLargeDecodesToNothing) {
    std::string good = Written(4, 4, 12);
    // Shows that the uncut bytes decode, so the half file below fails because of the cut.
    ASSERT_TRUE(PngFile::Decode(good));
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not a PNG", "GIF89a and then some"},
        {"cut off", good.substr(0, good.size() / 2)},
        {"wider than the limit", Written(ImageDecoder::MAX_SIDE + 1, 1, 3 * (ImageDecoder::MAX_SIDE + 1))},
    };
    for (const auto& [what, bytes] : cases) EXPECT_EQ(PngFile::Decode(bytes), nullptr) << what;
    // The PNG's bytes serve as pixels: 4 rows of 12 need 48, and a PNG has at least 57.
    EXPECT_NE(PngFile::WriteRgb((mDir / "no-such-folder" / "x.png").string(), 4, 4, reinterpret_cast<const std::uint8_t*>(good.data()), 12), "")
        << "a file that cannot be made is an error";
}

}  // namespace
}  // namespace engine
