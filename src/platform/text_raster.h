// Text cells to pixels, as the VGA's output stage draws them: each cell's
// character through the 8x16 font into nine dots a scan line, lit dots in
// the foreground colour and the others in the background (text_display.h
// gives the colours, the blink and the cursor). Every picture of a text
// screen comes from here: the recorder's (display.cpp), the window's and
// the page's (host/common/text_page.cpp) and the content tool's.
//
// The pixels are the caller's format (Rgb, three bytes; a packed 32-bit
// value; anything trivially copyable): the 16 text colours are given in it
// and copied out as they are.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/display.h"
#include "platform/fonts.h"
#include "platform/text_display.h"

namespace pc {

// A text screen's size in pixels: 720 wide (80 cells of 9 dots, or 40 cells
// of 18), 16 scan lines a row.
constexpr unsigned kTextPictureWidth = 720;
constexpr unsigned kTextCellHeight = 16;

// 8-bit red, green, blue: a pixel of an RGB picture.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};
static_assert(sizeof(Rgb) == 3, "an Rgb pixel is three bytes");

// The nine dots of scan line `scan` (0-15) of character ch, the leftmost in
// bit 8: the font's eight, and a ninth that repeats the eighth for the
// line-drawing characters C0h-DFh and is blank for the others.
inline unsigned text_glyph_dots(std::uint8_t ch, unsigned scan) {
  const unsigned font = kFont8x16[ch * kTextCellHeight + scan];
  return (font << 1) | ((ch >= 0xC0 && ch <= 0xDF) ? (font & 1) : 0);
}

// What a text picture shows besides its cells: the blink phase and the
// cursor (the cursor's cell lit in the foreground colour on its scan lines).
struct TextLook {
  bool blink_off = false;
  bool cursor_on = false;
  unsigned cursor_row = 0, cursor_column = 0;
  unsigned cursor_first = 0, cursor_last = 0;  // scan lines within the cell
  bool operator==(const TextLook&) const = default;
};

// The look of a text screen at retrace `frame` with the CRT controller's
// cursor registers as given.
constexpr TextLook text_look(std::uint64_t frame, std::uint8_t cursor_start, std::uint8_t cursor_end,
                             unsigned cursor_row, unsigned cursor_column) {
  TextLook look;
  look.blink_off = text_blink_off(frame);
  look.cursor_on = cursor_shown(cursor_start, frame);
  look.cursor_row = cursor_row;
  look.cursor_column = cursor_column;
  look.cursor_first = cursor_first_line(cursor_start);
  look.cursor_last = cursor_last_line(cursor_end);
  return look;
}

// The 16 text colours through a DAC (6-bit components, 768 of them), as RGB.
inline std::array<Rgb, 16> text_colours_rgb(const std::array<std::uint8_t, 768>& dac) {
  std::array<Rgb, 16> colours;
  for (unsigned c = 0; c < 16; ++c) {
    const std::uint8_t* entry = &dac[3 * text_colour_dac_entry(c)];
    colours[c] = Rgb{dac_to_8bit(entry[0]), dac_to_8bit(entry[1]), dac_to_8bit(entry[2])};
  }
  return colours;
}

// Scan line `line` of a text screen (row line / 16, scan line line % 16 of
// it) of `columns` cells a row, from text memory (character and attribute
// pairs, B800:0000 on), into out: kTextPictureWidth pixels of the caller's
// format, each cell's nine dots widened to fill 720 / columns pixels.
template <typename Pixel>
void raster_text_line(const std::array<std::uint8_t, 8192>& text, unsigned columns, const TextLook& look,
                      const std::array<Pixel, 16>& colours, unsigned line, std::uint8_t* out) {
  static_assert(std::is_trivially_copyable_v<Pixel>, "pixels are copied out byte for byte");
  const unsigned row = line / kTextCellHeight, scan = line % kTextCellHeight;
  const unsigned widen = kTextPictureWidth / columns / 9;  // 1, or 2 in 40-column modes
  const bool cursor_line = look.cursor_on && row == look.cursor_row && scan >= look.cursor_first &&
                           scan <= look.cursor_last;
  for (unsigned column = 0; column < columns; ++column) {
    const TextCell cell = text_cell(text, row * columns + column, look.blink_off);
    // The cursor lights its whole cell, the ninth column too.
    const unsigned dots = cursor_line && column == look.cursor_column ? 0x1FF : text_glyph_dots(cell.ch, scan);
    const Pixel on = colours[cell.fg], off = colours[cell.bg];
    for (unsigned x = 0; x < 9; ++x) {
      const Pixel& pixel = ((dots >> (8 - x)) & 1) ? on : off;
      for (unsigned s = 0; s < widen; ++s) {
        std::memcpy(out, &pixel, sizeof pixel);
        out += sizeof pixel;
      }
    }
  }
}

}  // namespace pc
