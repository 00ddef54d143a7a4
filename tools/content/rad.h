// The tune written as a Reality AdLib Tracker module of version 1.0, the
// layout AdPlug's RAD player reads (its v1 path):
//
//   0     "RAD by REALiTY!!"
//   16    10h, the version
//   17    flags: bit 6 the slow timer (18.2 Hz instead of 50 Hz), bits 0-4
//         the speed (ticks a line); bit 7 (a description follows) unset
//   18    instruments: a number (1-127, rising), then 11 bytes: carrier and
//         modulator 20h, 40h, 60h, 80h in turn, C0h, carrier and modulator
//         E0h; a 0 ends the list
//         the order list: a length (at most 128), then that many entries,
//         pattern numbers 0-31 (80h + n jumps to entry n)
//         32 offsets (16-bit, from the file's start) of patterns 0-31, 0
//         for a pattern that is not held (the player takes it as empty)
//         the patterns, each its lines that hold anything: a line number
//         (bit 7 on the pattern's last line), then for each channel that
//         plays: the channel (bit 7 on the line's last), the note (bits 0-3
//         the note, 1 C# to 12 C of the octave above, 15 key off; bits 4-6
//         the octave; bit 7 bit 4 of the instrument), the instrument's low
//         four bits and the effect (high and low nibble), and the effect's
//         parameter when there is an effect
//
// The tune keeps its tempo: the HSC player's 18.2 Hz tick is RAD's slow
// timer, and HSC's speed is RAD's, so a line lasts as long as an HSC row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/tune.h"

namespace content {

// The refresh rate the written module asks for: the slow timer.
constexpr double kRadTimerHz = 18.2;

// Writes the tune as a RAD v1 module. A tune that RAD cannot play as the
// HSC player plays it is refused: false, with the first such thing in
// error ("pattern 2 row 5 channel 0: effect 03, a fade-in: RAD has none").
bool write_rad(const Tune& tune, std::vector<std::uint8_t>& module, std::string& error);

}  // namespace content
