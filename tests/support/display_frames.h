// Frames for the window's drawing tests: a mode 13h picture of noise in the
// default palette, and a text screen of noise (nothing blinking, no cursor),
// each from a seed.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/display.h"
#include "platform/vga.h"

namespace host_test {

inline std::unique_ptr<pc::DisplayState> noise_picture(std::uint32_t seed) {
  auto d = std::make_unique<pc::DisplayState>();
  d->mode = 0x13;
  pc::VgaState vga;
  pc::load_default_vga_palette(vga);
  d->dac = vga.dac;
  for (auto& p : d->pixels) {
    seed = seed * 1103515245u + 12345u;
    p = static_cast<std::uint8_t>(seed >> 24);
  }
  return d;
}

inline std::unique_ptr<pc::DisplayState> noise_text_screen(std::uint32_t seed, std::uint8_t preset_row_scan = 0) {
  auto d = std::make_unique<pc::DisplayState>();
  d->mode = 3;
  pc::VgaState vga;
  pc::load_default_text_palette(vga);
  d->dac = vga.dac;
  d->cursor_start = 0x20;
  d->preset_row_scan = preset_row_scan;
  for (std::size_t i = 0; i < d->text.size(); i += 2) {
    seed = seed * 1103515245u + 12345u;
    d->text[i] = static_cast<std::uint8_t>(seed >> 16);
    d->text[i + 1] = static_cast<std::uint8_t>((seed >> 24) & 0x7F);
  }
  return d;
}

}  // namespace host_test
