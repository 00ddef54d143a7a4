// A board page's icon: host::picture_icon's pixels of the board's picture
// as a PNG whose bytes follow from the pixels alone (8-bit RGB, filter 0 on
// every row, its zlib stream of stored blocks of at most 65,535 bytes), so
// that the same picture gives the same page in the build and in the maker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace page_icon {

// The size of a page's icon, in pixels a side.
constexpr int kSize = 32;

// The PNG of width x height 8-bit RGB pixels (rgb: 3 bytes a pixel, row by row).
std::vector<std::uint8_t> stored_png(const std::uint8_t* rgb, int width, int height);

// The page's icon from a picture block (RIX3: its palette at
// content::kPaletteOffset, its pixels at content::kPixelsOffset), as a PNG.
std::vector<std::uint8_t> icon_png(const std::uint8_t* picture_block);

}  // namespace page_icon
