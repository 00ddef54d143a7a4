// The video BIOS (interrupt 10h: mode set, cursor shape and position, the
// 8x8 font) and the interrupt vector table.
//
// BIOS data area fields kept here:
//   0040:0049  current video mode        0040:004A  columns on screen
//   0040:0050  cursor column, page 0     0040:0051  cursor row, page 0
//   0040:0060  cursor shape (CX)
#include "platform/bios.h"

#include <cstring>

#include "platform/fonts.h"
#include "platform/machine.h"
#include "platform/text_display.h"

namespace pc {
namespace {

constexpr std::uint32_t kBiosData = 0x400;

void set_crtc_cursor_location(Machine& m) {
  auto& mem = *m.memory;
  unsigned columns = mem[kBiosData + 0x4A] ? mem[kBiosData + 0x4A] : 80;
  unsigned location = mem[kBiosData + 0x51] * columns + mem[kBiosData + 0x50];
  m.vga.crtc[0x0E] = static_cast<std::uint8_t>(location >> 8);
  m.vga.crtc[0x0F] = static_cast<std::uint8_t>(location);
}

}  // namespace

void bios_set_video_mode(std::uint8_t mode) {
  Machine& m = current_machine();
  auto& mem = *m.memory;
  if (mode != 0x13 && mode != 0 && mode != 1 && mode != 2 && mode != 7) mode = 3;
  m.vga.crtc.fill(0);
  m.vga.crtc_index = 0;
  if (mode == 0x13) {
    std::memset(&mem[0xA0000], 0, 0x10000);
    load_default_vga_palette(m.vga);
    mem[kBiosData + 0x4A] = 40;
  } else {
    // Text memory: blank cells in light grey on black.
    for (std::uint32_t a = 0xB8000; a < 0xC0000; a += 2) {
      mem[a] = 0x20;
      mem[a + 1] = 0x07;
    }
    load_default_text_palette(m.vga);
    mem[kBiosData + 0x4A] = static_cast<std::uint8_t>(text_columns(mode));
    m.vga.crtc[0x09] = 0x0F;  // 16 scan lines a character row
  }
  mem[kBiosData + 0x49] = mode;
  m.vga.dac_write_index = m.vga.dac_read_index = 0;
  m.vga.dac_write_component = m.vga.dac_read_component = 0;
  m.vga.dac_state = 0;  // the palette went in through the write index
  mem[kBiosData + 0x50] = 0;
  mem[kBiosData + 0x51] = 0;
  set_crtc_cursor_location(m);
  // The BIOS's default cursor, CX = 0607h, which the VGA shows as lines 13-14
  // of a 16-line cell.
  mem[kBiosData + 0x60] = 0x07;
  mem[kBiosData + 0x61] = 0x06;
  m.vga.crtc[0x0A] = 0x0D;
  m.vga.crtc[0x0B] = 0x0E;
}

std::uint8_t bios_video_mode() { return (*current_machine().memory)[kBiosData + 0x49]; }

void bios_set_cursor_shape(std::uint16_t cx) {
  Machine& m = current_machine();
  auto& mem = *m.memory;
  mem[kBiosData + 0x60] = static_cast<std::uint8_t>(cx);
  mem[kBiosData + 0x61] = static_cast<std::uint8_t>(cx >> 8);
  m.vga.crtc[0x0A] = static_cast<std::uint8_t>(cx >> 8);  // bit 5: cursor off
  m.vga.crtc[0x0B] = static_cast<std::uint8_t>(cx);
}

void bios_set_cursor_position(std::uint8_t column, std::uint8_t row) {
  Machine& m = current_machine();
  (*m.memory)[kBiosData + 0x50] = column;
  (*m.memory)[kBiosData + 0x51] = row;
  set_crtc_cursor_location(m);
}

const std::uint8_t* bios_get_font_8x8() { return kFont8x8; }

void enable_interrupts() { current_machine().interrupts_enabled = true; }

InterruptHandler get_interrupt_vector(std::uint8_t number) { return current_machine().vectors[number]; }

void set_interrupt_vector(std::uint8_t number, InterruptHandler handler) {
  current_machine().vectors[number] = handler;
}

}  // namespace pc
