// The VGA as the show sees it: the DAC (colour table), the CRT controller,
// the input status register and video memory.
//
// Ports:
//   3C7h write  DAC read index: the next three reads of 3C9h return entry
//               (red, green, blue), then the index advances.
//   3C8h write  DAC write index: the next three writes to 3C9h set entry
//               (red, green, blue), then the index advances.
//   3C8h read   the current write index.
//   3C9h r/w    DAC data, six bits a component (the upper two are ignored
//               on write, read back as 0).
//   3DAh read   input status 1: bit 3 vertical retrace, bit 0 display
//               disabled (set during the retrace as well).
//   3D4h write  CRT controller index; 3D5h r/w the indexed register.
//               Register 8 (preset row scan, bits 0-4) shifts the text
//               display up by that many scan lines; 0Ah/0Bh cursor start
//               and end; 0Eh/0Fh cursor location.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct VgaState {
  std::array<std::uint8_t, 768> dac{};  // 6-bit components, entry i at 3i
  std::uint8_t dac_write_index = 0;
  std::uint8_t dac_write_component = 0;  // 0..2 within the entry being written
  std::uint8_t dac_read_index = 0;
  std::uint8_t dac_read_component = 0;
  std::array<std::uint8_t, 32> crtc{};   // CRT controller registers
  std::uint8_t crtc_index = 0;
  // Phase of the display at the last read of 3DAh (2n+1: in retrace n,
  // 2n+2: after retrace n), to tell a polling loop from a single read.
  std::uint64_t last_status_phase = 0;

  void reset();
};

// The BIOS's default palettes that a mode set loads into the DAC.
void load_default_text_palette(VgaState& vga);
void load_default_vga_palette(VgaState& vga);

}  // namespace pc
