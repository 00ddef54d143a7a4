// The music: a tune written as text (instruments, patterns of notes, order)
// compiled to an HSC-Tracker module, the module's structural check, and a
// render through AdPlug's HSC player on its Nuked OPL3 emulator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/hsc_format.h"
#include "music/module_kinds.h"

namespace content {

// The bytes the compiler writes after the last pattern (the layout itself is
// the player's, music/hsc_format.h).
constexpr std::size_t kModulePadding = 2;

// The tune as its source gives it, in the HSC-Tracker's own values (the
// vocabulary the source is written in): the writers of every format take
// it from here.
struct TuneCell {
  std::uint8_t note = 0;    // 0 none, 1-96 a note (octave * 12 + semitone + 1), kHscKeyOff
  std::uint8_t effect = 0;  // the HSC effect byte
};
using TunePattern = std::array<TuneCell, kHscRows * kHscChannels>;  // row * 9 + channel
struct Tune {
  std::array<std::array<std::uint8_t, 12>, kHscInstruments> instruments{};  // HSC's 12-byte layout
  std::vector<TunePattern> patterns;                                        // 0 to the highest written
  std::vector<int> order;                                                   // pattern numbers
};

// Reads the tune source (the syntax below); on a fault returns false with
// "line N: reason".
bool parse_tune(const std::string& text, Tune& tune, std::string& error);

// Compiles the tune source; on a fault returns false with "line N: reason".
//
//   channel N NAME                  names channel N (0-8) for the pattern lines
//   instrument N NAME               instrument slot N (0-127); channel n starts on slot n
//     carrier   mult=1 level=0 attack=15 decay=2 sustain=4 release=6 wave=0 hold=1 vibrato=0 tremolo=0 ksr=0
//     modulator ... (the same keys)
//     voice     feedback=5 additive=0 finetune=0
//   pattern N                       N from 0 to 49; patterns 0 to the highest
//                                   one are all written, and the module holds
//                                   those and two bytes of padding (one
//                                   with fifty patterns: the longest file
//                                   the player loads)
//     NAME tokens...                a channel's cells, 64 rows in all per pattern
//   order P P P ...                 the patterns in playing order; the song then loops
//
// A token is NOTE[:ROWS][/EF]: NOTE is c, c#, d, ... b with an octave 0-7
// (a4), "." for no new note or "off" to release the key; ROWS (default 1) is
// how many rows it lasts; EF an effect byte in hex. [ tokens ]*N repeats,
// and "|" is a bar line for the reader.
bool compile_tune(const std::string& text, std::vector<std::uint8_t>& module, std::string& error);

// Every way the block breaks the module format as the player reads it (any
// length the player loads: the staging writes whatever length it has): the
// player's own check, hsc_module_faults, so a module the build takes is one
// the show plays.
std::vector<std::string> check_module(const std::vector<std::uint8_t>& block);

// Loads the module into AdPlug's HSC player; false when the player refuses it.
bool adplug_loads_module(const std::vector<std::uint8_t>& block);

// How long the song plays before it loops, from AdPlug's player run tick by
// tick without sound; limit bounds the count for a song that never ends.
double module_seconds(const std::vector<std::uint8_t>& block, double limit = 3600);
// The same for a module of the kind, played by the kind's player.
double module_seconds(const ModuleKind& kind, const std::vector<std::uint8_t>& block, double limit = 3600);

// Renders seconds of the module, mono 16-bit at rate, from its start
// (stopping early if the song ends and loop is false).
std::vector<std::int16_t> render_module(const std::vector<std::uint8_t>& block, int rate, double seconds,
                                        bool loop = true);
// The same for a module of the kind, played by the kind's player.
std::vector<std::int16_t> render_module(const ModuleKind& kind, const std::vector<std::uint8_t>& block, int rate,
                                        double seconds, bool loop = true);

}  // namespace content
