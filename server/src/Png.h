// A minimal PNG writer for the house adverts the server draws: 8-bit RGB, no interlace,
// each row filtered with "Sub" so flat areas compress to almost nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quenlit::server {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// `pixels` holds width × height values, row by row from the top. Empty on bad sizes.
std::string EncodePng(int width, int height, const std::vector<Rgb>& pixels);

}  // namespace quenlit::server
