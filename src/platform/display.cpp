// The VGA's output stage: text cells through the 8x16 font, the attribute
// controller and the DAC, with the preset row scan, blink and cursor; mode
// 13h pixels through the DAC.
#include "platform/display.h"

#include "platform/fonts.h"

#include <algorithm>
#include <cstring>

namespace pc {

void render_text(const DisplayState& d, RgbImage& out) {
  out.width = 720;
  out.height = 400;
  out.rgb.assign(720 * 400 * 3, 0);
  const unsigned columns = text_columns(d.mode);
  const unsigned cell_width = 720 / columns;  // 9, or 18 in 40-column modes
  const unsigned scale = cell_width / 9;
  std::uint8_t colours[16][3];
  for (unsigned c = 0; c < 16; ++c) {
    for (unsigned k = 0; k < 3; ++k) colours[c][k] = dac_to_8bit(d.dac[3 * text_colour_dac_entry(c) + k]);
  }
  const bool blink_off = text_blink_off(d.frame);
  const bool cursor_on = cursor_shown(d.cursor_start, d.frame);
  const unsigned cursor_first = cursor_first_line(d.cursor_start), cursor_last = cursor_last_line(d.cursor_end);

  for (unsigned y = 0; y < 400; ++y) {
    const unsigned line = y + d.preset_row_scan;
    const unsigned row = line / 16, scan = line % 16;
    std::uint8_t* dst = &out.rgb[y * 720 * 3];
    for (unsigned col = 0; col < columns; ++col) {
      const unsigned index = row * columns + col;
      const auto [ch, fg, bg] = text_cell(d.text, index, blink_off);
      std::uint8_t bits = kFont8x16[ch * 16 + scan];
      // The ninth column repeats the eighth for the line-drawing characters.
      bool ninth = (ch >= 0xC0 && ch <= 0xDF) && (bits & 1);
      bool cursor_here = cursor_on && row == d.cursor_row && col == d.cursor_column &&
                         scan >= cursor_first && scan <= cursor_last;
      for (unsigned x = 0; x < 9; ++x) {
        bool lit = x < 8 ? (bits >> (7 - x)) & 1 : ninth;
        const std::uint8_t* c = colours[(lit || cursor_here) ? fg : bg];
        for (unsigned s = 0; s < scale; ++s) {
          *dst++ = c[0];
          *dst++ = c[1];
          *dst++ = c[2];
        }
      }
    }
  }
}

void render_display(const DisplayState& d, RgbImage& out) {
  if (!is_graphics_mode(d.mode)) {
    render_text(d, out);
    return;
  }
  out.width = 320;
  out.height = 200;
  out.rgb.resize(320 * 200 * 3);
  std::uint8_t lut[768];
  for (int i = 0; i < 768; ++i) lut[i] = dac_to_8bit(d.dac[i]);
  for (int i = 0; i < 64000; ++i) {
    const std::uint8_t* c = &lut[3 * d.pixels[i]];
    out.rgb[3 * i] = c[0];
    out.rgb[3 * i + 1] = c[1];
    out.rgb[3 * i + 2] = c[2];
  }
}

namespace {

// A pixel as the canvas holds it: red, green, blue, 255, in memory order.
struct Rgba {
  std::uint8_t c[4];
};

void text_rgba(const DisplayState& d, std::uint8_t* out, unsigned top, unsigned bottom) {
  const unsigned columns = text_columns(d.mode);
  const unsigned scale = 720 / columns / 9;  // 1, or 2 in 40-column modes
  Rgba colours[16];
  for (unsigned c = 0; c < 16; ++c) {
    for (unsigned k = 0; k < 3; ++k) colours[c].c[k] = dac_to_8bit(d.dac[3 * text_colour_dac_entry(c) + k]);
    colours[c].c[3] = 255;
  }
  const bool blink_off = text_blink_off(d.frame);
  const bool cursor_on = cursor_shown(d.cursor_start, d.frame);
  const unsigned cursor_first = cursor_first_line(d.cursor_start), cursor_last = cursor_last_line(d.cursor_end);

  for (unsigned y = top; y < bottom; ++y) {
    const unsigned line = y + d.preset_row_scan;
    const unsigned row = line / 16, scan = line % 16;
    std::uint8_t* dst = out + static_cast<std::size_t>(y) * 720 * 4;
    for (unsigned col = 0; col < columns; ++col) {
      const unsigned index = row * columns + col;
      const auto [ch, fg, bg] = text_cell(d.text, index, blink_off);
      const bool cursor_here = cursor_on && row == d.cursor_row && col == d.cursor_column && scan >= cursor_first &&
                               scan <= cursor_last;
      // Nine columns of lit bits, the ninth repeating the eighth for the
      // line-drawing characters; the cursor lights the whole cell.
      const unsigned font = kFont8x16[ch * 16 + scan];
      unsigned bits = (font << 1) | ((ch >= 0xC0 && ch <= 0xDF) ? (font & 1) : 0);
      if (cursor_here) bits = 0x1FF;
      const Rgba on = colours[fg], off = colours[bg];
      for (unsigned x = 0; x < 9; ++x) {
        const Rgba& c = ((bits >> (8 - x)) & 1) ? on : off;
        for (unsigned s = 0; s < scale; ++s) {
          std::memcpy(dst, c.c, 4);
          dst += 4;
        }
      }
    }
  }
}

}  // namespace

void render_display_rgba_lines(const DisplayState& d, std::uint8_t* rgba, int top, int bottom) {
  if (!is_graphics_mode(d.mode)) {
    text_rgba(d, rgba, static_cast<unsigned>(std::max(top, 0)), static_cast<unsigned>(std::min(bottom, 400)));
    return;
  }
  render_graphics_rgba_lines(d, rgba, top, bottom);
}

void render_graphics_rgba_lines(const DisplayState& d, std::uint8_t* rgba, int top, int bottom) {
  Rgba lut[256];
  for (int c = 0; c < 256; ++c) {
    for (int k = 0; k < 3; ++k) lut[c].c[k] = dac_to_8bit(d.dac[3 * c + k]);
    lut[c].c[3] = 255;
  }
  const std::size_t first = static_cast<std::size_t>(std::max(top, 0)) * 320;
  const std::size_t last = static_cast<std::size_t>(std::min(bottom, 200)) * 320;
  std::uint8_t* out = rgba + first * 4;
  for (std::size_t i = first; i < last; ++i) {
    std::memcpy(out, lut[d.pixels[i]].c, 4);
    out += 4;
  }
}

void render_display_rgba(const DisplayState& d, std::vector<std::uint8_t>& rgba, int& width, int& height) {
  width = display_width(d.mode);
  height = display_height(d.mode);
  rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  render_display_rgba_lines(d, rgba.data(), 0, height);
}

}  // namespace pc
