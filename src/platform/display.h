// A snapshot of what the VGA sends to the monitor at the start of a retrace,
// and the conversion of that snapshot into pixels. The hosts show or record
// it; nothing here knows about windows or files.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/text_display.h"

namespace pc {

struct DisplayState {
  std::uint8_t mode = 3;                     // BIOS video mode number (1, 3 or 0x13)
  std::uint8_t preset_row_scan = 0;          // CRT controller register 8, bits 0-4
  std::uint8_t cursor_start = 6;             // CRT controller register 0Ah (bit 5: cursor off)
  std::uint8_t cursor_end = 7;               // CRT controller register 0Bh
  std::uint8_t cursor_column = 0;            // 0-based
  std::uint8_t cursor_row = 0;               // 0-based
  std::uint64_t frame = 0;                   // retrace number, drives text blink and cursor blink
  std::array<std::uint8_t, 768> dac{};       // 6-bit components
  std::array<std::uint8_t, 64000> pixels{};  // mode 13h: A000:0000..F9FF
  std::array<std::uint8_t, 8192> text{};     // text modes: B800:0000..1FFF
};

// 8-bit RGB image, three bytes a pixel, row-major.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// 6-bit DAC component to 8 bits.
constexpr std::uint8_t dac_to_8bit(std::uint8_t v) {
  return static_cast<std::uint8_t>(((v & 63) << 2) | ((v & 63) >> 4));
}

// Text modes: 720x400 in 9x16 cells (40-column modes double each cell's
// width), with the preset row scan, blink and cursor applied as
// text_display.h gives them, through the text rasteriser (text_raster.h).
void render_text(const DisplayState& d, RgbImage& out);

// Any mode: mode 13h as 320x200 through the DAC, text as render_text.
void render_display(const DisplayState& d, RgbImage& out);

// Lines [top, bottom) of a mode 13h picture (320x200) as render_display
// makes it, four bytes a pixel (red, green, blue, 255: the browser canvas's
// RGBA), into rgba, which already holds a whole picture (320 x 200 x 4
// bytes); the other lines stay as they are.
void render_graphics_rgba_lines(const DisplayState& d, std::uint8_t* rgba, int top, int bottom);

// The size of the picture render_display makes of a mode.
constexpr int display_width(std::uint8_t mode) { return mode == 0x13 ? 320 : 720; }
constexpr int display_height(std::uint8_t mode) { return mode == 0x13 ? 200 : 400; }

// Whether the mode is a graphics mode with 320x200 pixels (mode 13h).
constexpr bool is_graphics_mode(std::uint8_t mode) { return mode == 0x13; }

}  // namespace pc
