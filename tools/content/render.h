// Turning the blocks into something a person can look at or listen to.
#pragma once

#include <cstdint>
#include <vector>

namespace content {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

// Decodes the crunched block and draws rows first_row to first_row + rows - 1
// as 9x16 cells in the code page 437 8x16 font with the 16 text colours:
// 720 pixels wide, 16 a row, three bytes (RGB) a pixel. Blink is not shown.
std::vector<std::uint8_t> render_screen_rgb(const std::vector<std::uint8_t>& block, int first_row, int rows);

}  // namespace content
