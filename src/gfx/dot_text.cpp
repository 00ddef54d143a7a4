// The dot layout of an advertisement line: one dot for every lit pixel of
// its characters in the BIOS's 8x8 font, three pixels apart, 26 pixels a
// character, at the bottom of the screen.
#include "gfx/dot_text.h"

#include "gfx/palette.h"
#include "platform/bios.h"
#include "platform/console.h"

// The dots of the current advertisement line.
DotFieldState DotField;
// The BIOS's 8x8 character table; nil until the first font pixel test.
const std::uint8_t* FontTable;

void reset_dot_text_state() {
  DotField = DotFieldState{};
  FontTable = nullptr;
}

namespace {

// Where a line's dots start: X = 26 * j + 3 * column, Y = 170 + 3 * row.
constexpr int kCellWidth = 26;
constexpr int kDotSpacing = 3;
constexpr int kTopRow = 170;

}  // namespace

bool font_pixel_test(std::uint8_t character, std::int16_t row, std::int16_t column) {
  if (FontTable == nullptr) FontTable = pc::bios_get_font_8x8();
  if (row < 0 || row > 7 || column < 0 || column > 7) return false;
  std::uint8_t glyph_row = FontTable[8 * character + row];
  return ((glyph_row >> (7 - column)) & 1) != 0;
}

void lay_out_line(pc::String255 text) {
  if (pc::random_n(2) == 0) {
    set_dac_entry(1, 63, 0, 0);
  } else {
    set_dac_entry(1, 0, 0, 63);
  }
  for (unsigned k = 0; k < DotCapacity; ++k) DotField.Active[k] = 0;
  if (text.length == 0) return;

  std::uint16_t i = 0;
  for (unsigned j = 1; j <= text.length; ++j) {
    std::uint8_t character = static_cast<std::uint8_t>(text[j]);
    for (std::int16_t column = 0; column <= 7; ++column) {
      for (std::int16_t row = 0; row <= 7; ++row) {
        if (!font_pixel_test(character, row, column)) continue;
        // A line with more lit pixels than the store holds keeps its first dots.
        if (i == DotCapacity) return;
        DotField.Pos[i].X = static_cast<std::int16_t>(kCellWidth * static_cast<int>(j) + kDotSpacing * column);
        DotField.Pos[i].Y = static_cast<std::int16_t>(kTopRow + kDotSpacing * row);
        DotField.Active[i] = 1;
        DotField.LastDot = i;
        ++i;
      }
    }
  }
}
