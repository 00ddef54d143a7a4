// The dot text: the store of dots that an advertisement line becomes, the
// test of one pixel of the BIOS's 8x8 font, and the layout of a line.
#pragma once

#include <cstdint>

#include "platform/pascal_string.h"

// Dots a line can have (indices 0 to 512).
constexpr std::uint16_t DotCapacity = 513;
// The dot whose height tells how far a line has risen.
constexpr std::uint16_t TriggerDot = 60;

// A dot: X - 20 is the column of its left pixels, Y the row of its upper ones.
struct DotPosition {
  std::int16_t X;
  std::int16_t Y;
};

struct DotFieldState {
  std::uint16_t LastDot;             // the last dot of the current line
  std::uint8_t LineNumber;           // AdLines entry shown, 1 to 13 (0 before the first)
  std::uint8_t Active[DotCapacity];  // 1 = the dot belongs to the current line
  DotPosition Pos[DotCapacity];      // every dot's position
};

// The dots of the current advertisement line.
extern DotFieldState DotField;
// The BIOS's 8x8 character table, asked for at the first font pixel test.
extern const std::uint8_t* FontTable;

// Program start: every dot at (0, 0), none active, LastDot and LineNumber 0,
// FontTable nil.
void reset_dot_text_state();

// Whether pixel (row, column) of the character's 8x8 glyph is lit; false
// for a row or column outside 0..7.
bool font_pixel_test(std::uint8_t character, std::int16_t row, std::int16_t column);

// Turns the text into dots at the bottom of the screen and paints DAC entry
// 1, the flash colour, red or blue. A text with more lit pixels than
// DotCapacity keeps its first 513 dots.
void lay_out_line(pc::String255 text);
