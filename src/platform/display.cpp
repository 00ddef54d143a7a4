// The VGA's output stage: text cells through the rasteriser (text_raster.h)
// with the preset row scan, blink and cursor; mode 13h pixels through the
// DAC.
#include "platform/display.h"

#include <algorithm>
#include <cstring>

#include "platform/text_raster.h"

namespace pc {

void render_text(const DisplayState& d, RgbImage& out) {
  out.width = static_cast<int>(kTextPictureWidth);
  out.height = 400;
  out.rgb.resize(std::size_t{kTextPictureWidth} * 400 * 3);
  const std::array<Rgb, 16> colours = text_colours_rgb(d.dac);
  const TextLook look = text_look(d.frame, d.cursor_start, d.cursor_end, d.cursor_row, d.cursor_column);
  const unsigned columns = text_columns(d.mode);
  for (unsigned y = 0; y < 400; ++y) {
    raster_text_line(d.text, columns, look, colours, y + d.preset_row_scan,
                     &out.rgb[std::size_t{y} * kTextPictureWidth * 3]);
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

}  // namespace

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

}  // namespace pc
