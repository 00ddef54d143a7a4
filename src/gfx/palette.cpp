// The DAC ports: the only code of the show that touches the colour table.
#include "gfx/palette.h"

#include "base/retrace.h"
#include "platform/console.h"
#include "platform/ports.h"

namespace {

// DAC ports.
constexpr std::uint16_t kDacReadIndex = 0x3C7;   // write: entry to read next
constexpr std::uint16_t kDacWriteIndex = 0x3C8;  // write: entry to write next
constexpr std::uint16_t kDacData = 0x3C9;        // red, green, blue in turn

// One step of a fade: the scaled colours, sent, then the step's pause.
void fade_step(const Palette& target, std::uint8_t factor, std::uint16_t delay) {
  Palette work{};  // entries 1 to 255 rewritten at every step; entry 0 never sent
  scale_palette(target, factor, work);
  set_fade_entries(work);
  pc::delay_ms(delay);
  wait_for_vertical_retrace();
}

}  // namespace

// The palette the fades aim at: filled once by the graphics show.
Palette FadePalette;
// The last DAC entry a fade writes (entries 1 to FadeEntryCount).
std::uint8_t FadeEntryCount;

void reset_palette_state() {
  FadePalette = Palette{};
  FadeEntryCount = 0;
}

// ---------------------------------------------------------------------------
// Palette operations
// ---------------------------------------------------------------------------

void set_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  pc::port_write(kDacWriteIndex, index);
  pc::port_write(kDacData, red);
  pc::port_write(kDacData, green);
  pc::port_write(kDacData, blue);
}

void read_dac_entry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
  pc::port_write(kDacReadIndex, index);
  red = pc::port_read(kDacData);
  green = pc::port_read(kDacData);
  blue = pc::port_read(kDacData);
}

// Every entry gets an index write of its own; the DAC's own advance of the
// index is not relied on.
void set_palette(const Palette& p) {
  for (unsigned i = 0; i <= 255; ++i) {
    set_dac_entry(static_cast<std::uint8_t>(i), p.rgb[3 * i], p.rgb[3 * i + 1], p.rgb[3 * i + 2]);
  }
}

// Entries 1 to 255; entry 0 of p keeps what it held.
void read_palette(Palette& p) {
  for (unsigned i = 1; i <= 255; ++i) {
    read_dac_entry(static_cast<std::uint8_t>(i), p.rgb[3 * i], p.rgb[3 * i + 1], p.rgb[3 * i + 2]);
  }
}

// Entries 1 to FadeEntryCount; entry 0 is never written.
void set_fade_entries(const Palette& p) {
  for (unsigned i = 1; i <= FadeEntryCount; ++i) {
    set_dac_entry(static_cast<std::uint8_t>(i), p.rgb[3 * i], p.rgb[3 * i + 1], p.rgb[3 * i + 2]);
  }
}

// ---------------------------------------------------------------------------
// Fades
// ---------------------------------------------------------------------------

void scale_palette(const Palette& target, std::uint8_t factor, Palette& work) {
  for (unsigned k = 3; k < 768; ++k) {
    std::uint16_t product = static_cast<std::uint16_t>(target.rgb[k] * factor);
    work.rgb[k] = static_cast<std::uint8_t>(product / 32);
  }
}

// 32 steps, 1/32 of the target up to the target itself.
void fade_in(const Palette& target, std::uint16_t delay) {
  for (unsigned f = 1; f <= 32; ++f) fade_step(target, static_cast<std::uint8_t>(f), delay);
}

// 32 steps, 31/32 of the target down to black.
void fade_out(const Palette& target, std::uint16_t delay) {
  for (int f = 31; f >= 0; --f) fade_step(target, static_cast<std::uint8_t>(f), delay);
}
