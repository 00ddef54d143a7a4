// The VGA as the show sees it: the DAC (colour table), the CRT controller
// and the input status register, at the colour I/O addresses.
//
// Ports:
//   3C7h write  DAC read index: the next three reads of 3C9h return entry
//               (red, green, blue), then the index advances.
//   3C7h read   DAC state: which index was set last, 00h after a write
//               to the write index (3C8h; also after a mode set, whose BIOS
//               loads the palette through it, and at power-on), 03h after a
//               write to the read index (3C7h). The data port's accesses
//               leave it as it is.
//   3C8h write  DAC write index: the next three writes to 3C9h set entry
//               (red, green, blue), then the index advances.
//   3C8h read   the current write index.
//   3C9h write  DAC data: the next component of the write index's entry, six
//               bits (the upper two are ignored). After blue the write index
//               advances (FFh wraps to 0).
//   3C9h read   DAC data: the next component of the read index's entry (the
//               upper two bits read 0). After blue the read index advances.
//   3DAh read   input status 1: bit 3 vertical retrace, bit 0 display
//               disabled (set during the retrace as well); the other bits
//               read 0. A read in the same phase of the display (in the
//               retrace, or between two) as the read before it is a polling
//               loop, and time passes to the end of that phase.
//   3D4h write  CRT controller index, five bits; 3D4h read gives it back.
//   3D5h r/w    the indexed CRT controller register. Register 8 (preset row
//               scan, bits 0-4) shifts the text display up by that many
//               scan lines; 09h maximum scan line; 0Ah/0Bh cursor start
//               (bit 5: cursor off) and end; 0Eh/0Fh cursor location.
//
// The retrace timing (70.086 Hz, two scan lines of vertical sync) is the
// machine's clock, platform/machine_time.h. The BIOS's default palettes,
// which a mode set loads into the DAC, are here too.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct Machine;

struct VgaState {
  std::array<std::uint8_t, 768> dac{};  // 6-bit components, entry i at 3i
  std::uint8_t dac_write_index = 0;
  std::uint8_t dac_write_component = 0;  // 0..2 within the entry being written
  std::uint8_t dac_read_index = 0;
  std::uint8_t dac_read_component = 0;
  std::uint8_t dac_state = 0;           // 3C7h read: 0 or 3, as above
  std::array<std::uint8_t, 32> crtc{};  // CRT controller registers
  std::uint8_t crtc_index = 0;          // 0..1Fh
  // Phase of the display at the last read of 3DAh (2n+1: in retrace n,
  // 2n+2: after retrace n), to tell a polling loop from a single read.
  std::uint64_t last_status_phase = 0;

  void reset();
};

// The port handlers. The DAC's and the CRT controller's act on the VGA's
// state alone; input status 1 reads the machine's clock and lets it run.
std::uint8_t read_3c7(const VgaState& vga);
void write_3c7(VgaState& vga, std::uint8_t value);
std::uint8_t read_3c8(const VgaState& vga);
void write_3c8(VgaState& vga, std::uint8_t value);
std::uint8_t read_3c9(VgaState& vga);
void write_3c9(VgaState& vga, std::uint8_t value);
std::uint8_t read_3da(Machine& m);
std::uint8_t read_3d4(const VgaState& vga);
void write_3d4(VgaState& vga, std::uint8_t value);
std::uint8_t read_3d5(const VgaState& vga);
void write_3d5(VgaState& vga, std::uint8_t value);

// The BIOS's default palettes that a mode set loads into the DAC.
void load_default_text_palette(VgaState& vga);
void load_default_vga_palette(VgaState& vga);

}  // namespace pc
