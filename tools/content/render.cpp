// Drawing a decoded text screen the way the VGA's 80x25 text mode shows it.
#include "content/render.h"

#include "content/screen.h"
#include "platform/fonts.h"
#include "textmode/crunched_screen.h"

namespace content {

namespace {

// The default text palette: the 16 attribute colours, 8-bit RGB.
constexpr std::uint8_t kTextColours[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

}  // namespace

std::vector<std::uint8_t> render_screen_rgb(const std::vector<std::uint8_t>& block, int first_row, int rows) {
  std::vector<std::uint8_t> cells(kTextScreenSize, 0);
  decode_crunched_screen(block.data(), cells.data(), static_cast<std::uint16_t>(block.size()), cells.size());
  const int width = kScreenColumns * kCellWidth;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * rows * kCellHeight * 3, 0);
  for (int row = 0; row < rows; ++row) {
    const int source_row = first_row + row;
    if (source_row < 0 || source_row >= kScreenRows) continue;
    for (int column = 0; column < kScreenColumns; ++column) {
      const std::uint8_t character = cells[source_row * 160 + column * 2];
      const std::uint8_t attribute = cells[source_row * 160 + column * 2 + 1];
      const std::uint8_t* fg = kTextColours[attribute & 0x0F];
      const std::uint8_t* bg = kTextColours[(attribute >> 4) & 0x07];
      for (int line = 0; line < kCellHeight; ++line) {
        const std::uint8_t glyph = pc::kFont8x16[character * 16 + line];
        for (int x = 0; x < kCellWidth; ++x) {
          // The ninth column repeats the eighth for the line-drawing block C0h-DFh.
          const bool lit = x < 8 ? (glyph >> (7 - x)) & 1 : (character >= 0xC0 && character <= 0xDF && (glyph & 1));
          const std::uint8_t* colour = lit ? fg : bg;
          std::uint8_t* out = &rgb[((static_cast<std::size_t>(row) * kCellHeight + line) * width + column * kCellWidth + x) * 3];
          out[0] = colour[0];
          out[1] = colour[1];
          out[2] = colour[2];
        }
      }
    }
  }
  return rgb;
}

}  // namespace content
