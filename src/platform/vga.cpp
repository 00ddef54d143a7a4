// The VGA's ports: the DAC with its read and write indexes, the CRT
// controller, the input status register; and the BIOS's default palettes.
#include "platform/vga.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/machine_time.h"
#include "platform/text_display.h"

namespace pc {

void VgaState::reset() {
  dac.fill(0);
  dac_write_index = dac_write_component = 0;
  dac_read_index = dac_read_component = 0;
  dac_state = 0;
  crtc.fill(0);
  crtc_index = 0;
  last_status_phase = 0;
}

// --- the DAC ---

std::uint8_t read_3c7(const VgaState& vga) { return vga.dac_state; }

void write_3c7(VgaState& vga, std::uint8_t value) {
  vga.dac_read_index = value;
  vga.dac_read_component = 0;
  vga.dac_state = 0x03;
}

std::uint8_t read_3c8(const VgaState& vga) { return vga.dac_write_index; }

void write_3c8(VgaState& vga, std::uint8_t value) {
  vga.dac_write_index = value;
  vga.dac_write_component = 0;
  vga.dac_state = 0x00;
}

std::uint8_t read_3c9(VgaState& vga) {
  const std::uint8_t v = vga.dac[3 * vga.dac_read_index + vga.dac_read_component];
  if (++vga.dac_read_component == 3) {
    vga.dac_read_component = 0;
    ++vga.dac_read_index;
  }
  return v;
}

void write_3c9(VgaState& vga, std::uint8_t value) {
  vga.dac[3 * vga.dac_write_index + vga.dac_write_component] = value & 0x3F;
  if (++vga.dac_write_component == 3) {
    vga.dac_write_component = 0;
    ++vga.dac_write_index;
  }
}

// --- input status 1 ---

std::uint8_t read_3da(Machine& m) {
  // Bit 3 follows the vertical retrace. A read in the same phase of the
  // display as the read before it is a polling loop: the machine lets time
  // pass to the end of that phase instead of spinning.
  for (;;) {
    const std::uint64_t n = retrace_at_or_before(m.now);
    const MachineTime start = retrace_start(n);
    const bool in_retrace = m.now < start + kRetraceLength;
    const std::uint64_t phase = in_retrace ? 2 * n + 1 : 2 * n + 2;
    if (phase == m.vga.last_status_phase) {
      m.advance_to(in_retrace ? start + kRetraceLength : retrace_start(n + 1));
      continue;
    }
    m.vga.last_status_phase = phase;
    return in_retrace ? 0x09 : 0x00;
  }
}

// --- the CRT controller ---

std::uint8_t read_3d4(const VgaState& vga) { return vga.crtc_index; }

void write_3d4(VgaState& vga, std::uint8_t value) { vga.crtc_index = value & 0x1F; }

std::uint8_t read_3d5(const VgaState& vga) { return vga.crtc[vga.crtc_index & 0x1F]; }

void write_3d5(VgaState& vga, std::uint8_t value) { vga.crtc[vga.crtc_index & 0x1F] = value; }

// --- the BIOS's default palettes ---

// Text modes: entries 0-63 hold the EGA's 64 colours (bits 0-2 the strong
// blue, green, red; bits 3-5 the weak ones). The attribute controller maps
// the 16 text colours onto entries 0-5, 20, 7 and 56-63 (text_display.h).
void load_default_text_palette(VgaState& vga) {
  std::fill(vga.dac.begin(), vga.dac.end(), 0);
  for (int i = 0; i < 64; ++i) {
    auto level = [i](int strong_bit, int weak_bit) {
      return static_cast<std::uint8_t>(((i >> strong_bit) & 1) * 42 + ((i >> weak_bit) & 1) * 21);
    };
    vga.dac[3 * i] = level(2, 5);
    vga.dac[3 * i + 1] = level(1, 4);
    vga.dac[3 * i + 2] = level(0, 3);
  }
}

// Mode 13h: the 16 text colours, a 16-step grey ramp, then nine blocks of 24
// hues (three intensities, three saturations each), then 8 black entries.
void load_default_vga_palette(VgaState& vga) {
  std::fill(vga.dac.begin(), vga.dac.end(), 0);
  VgaState text;
  load_default_text_palette(text);
  for (unsigned i = 0; i < 16; ++i) {
    std::copy_n(&text.dac[3 * text_colour_dac_entry(i)], 3, &vga.dac[3 * i]);
  }
  static constexpr std::uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) {
    vga.dac[3 * (16 + i)] = vga.dac[3 * (16 + i) + 1] = vga.dac[3 * (16 + i) + 2] = kGreys[i];
  }
  // clang-format off
  static constexpr std::uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // clang-format on
  int entry = 32;
  for (const auto& lv : kLevels) {
    // Around the colour wheel from blue: red rises, blue falls, green rises,
    // red falls, blue rises, green falls; four steps each.
    int r = 0, g = 0, b = 4;
    static constexpr int kMoves[6][2] = {{0, +1}, {2, -1}, {1, +1}, {0, -1}, {2, +1}, {1, -1}};
    for (const auto& move : kMoves) {
      for (int step = 0; step < 4; ++step) {
        vga.dac[3 * entry] = lv[r];
        vga.dac[3 * entry + 1] = lv[g];
        vga.dac[3 * entry + 2] = lv[b];
        ++entry;
        int* c = move[0] == 0 ? &r : move[0] == 1 ? &g : &b;
        *c += move[1];
      }
    }
  }
}

}  // namespace pc
