// The VGA colour table (the DAC): single entries, whole palettes, and the
// fades between black and a target palette, each step paced by the retrace
// wait (base/retrace.h). Nothing else in the show touches the DAC ports.
#pragma once

#include <cstdint>

// 256 entries of red, green, blue, each 0..63; entry i at bytes 3i..3i+2.
struct Palette {
  std::uint8_t rgb[768];
};

// The palette the fades aim at; entry 0 stays black.
extern Palette FadePalette;
// set fade entries writes DAC entries 1 to FadeEntryCount.
extern std::uint8_t FadeEntryCount;

// Program start: FadePalette all zero, FadeEntryCount 0.
void reset_palette_state();

void set_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void read_dac_entry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
void set_palette(const Palette& p);
void read_palette(Palette& p);
void set_fade_entries(const Palette& p);
void fade_in(const Palette& target, std::uint16_t delay);
void fade_out(const Palette& target, std::uint16_t delay);

// The colours of one fade step: entries 1 to 255 of work become
// (target component * factor) div 32; entry 0 of work is not touched.
void scale_palette(const Palette& target, std::uint8_t factor, Palette& work);
