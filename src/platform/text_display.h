// How the VGA shows a text screen: the rules that every picture of one
// follows, the recorder's (display.cpp), the window's and the BIOS's alike.
//
//   columns      40 in modes 0 and 1, 80 in the other text modes; 25 rows
//                of 9x16 cells on a 720x400 display (a 40-column cell is
//                twice as wide).
//   attribute    bits 0-3 the foreground colour, bits 4-6 the background,
//                bit 7 blinks the foreground (it shows the background colour
//                in the second half of each 32-frame period).
//   colours      the 16 text colours through the attribute controller's
//                palette registers as a text mode set leaves them, onto the
//                DAC entries 0-5, 20, 7 and 56-63 of the default text palette.
//   cursor       the scan lines from the cursor start (CRT controller 0Ah,
//                bits 0-4; bit 5 turns it off) to the cursor end (0Bh, bits
//                0-4), shown in the first half of each 16-frame period.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// Characters a row in text mode `mode`.
constexpr unsigned text_columns(std::uint8_t mode) { return (mode == 0 || mode == 1) ? 40 : 80; }

// The DAC entry that shows text colour c (0-15).
constexpr std::uint8_t text_colour_dac_entry(unsigned c) {
  constexpr std::uint8_t kEntry[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  return kEntry[c & 15];
}

// Blink periods in frames (retraces).
constexpr std::uint64_t kTextBlinkPeriod = 32;
constexpr std::uint64_t kCursorBlinkPeriod = 16;

// Whether blinking characters are hidden in frame n (the second half of
// the blink period).
constexpr bool text_blink_off(std::uint64_t frame) { return (frame % kTextBlinkPeriod) >= kTextBlinkPeriod / 2; }

// Whether frame n is in the first half of the cursor's blink period.
constexpr bool cursor_blink_on(std::uint64_t frame) { return (frame % kCursorBlinkPeriod) < kCursorBlinkPeriod / 2; }

// Whether the cursor shows in frame n: not turned off (bit 5 of the cursor
// start register) and in the first half of its blink period.
constexpr bool cursor_shown(std::uint8_t cursor_start, std::uint64_t frame) {
  return (cursor_start & 0x20) == 0 && cursor_blink_on(frame);
}

// The first and last scan line of the cursor within its cell.
constexpr unsigned cursor_first_line(std::uint8_t cursor_start) { return cursor_start & 0x1F; }
constexpr unsigned cursor_last_line(std::uint8_t cursor_end) { return cursor_end & 0x1F; }

// What a text cell shows: its character and its fore- and background colour
// numbers. Attribute bit 7 blinks the character (it takes the background
// colour while blink_off); the background has eight colours. Cells past the
// end of text memory are black spaces.
struct TextCell {
  std::uint8_t ch = 0;
  unsigned fg = 0, bg = 0;
};
inline TextCell text_cell(const std::array<std::uint8_t, 8192>& text, unsigned index, bool blink_off) {
  TextCell cell;
  if (2 * index + 1 >= text.size()) return cell;
  cell.ch = text[2 * index];
  const std::uint8_t attr = text[2 * index + 1];
  cell.fg = attr & 15;
  cell.bg = (attr >> 4) & 7;
  if ((attr & 0x80) && blink_off) cell.fg = cell.bg;
  return cell;
}

}  // namespace pc
