// Whether a block of bytes is an HSC-Tracker module that the player can run
// without reading outside its tables: the player indexes its pattern and
// instrument tables straight from the module's bytes, so a block that is not
// such a module (a file swapped in for the staged one) is refused before it
// is played. The build's content check (bbstro-content) runs the same check
// on the module it carries, so a module the build takes is one the player
// plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/hsc_format.h"
#include "music/module_kinds.h"

// Every way the block breaks the module format as the player reads it, one
// line each, the first found first; at most `most` of them (0: every one).
//   - its length is one the player loads (kHscSmallestModule to
//     kHscLargestModule);
//   - every one of the 50 played order entries makes the player take a
//     pattern the block holds whole: a pattern number names one, a jump's
//     target entry names one, and for an end, entry 0 names one (an end at
//     entry 0: the order plays no pattern);
//   - in every whole pattern, a note byte is a note (1 to 96), the key
//     release (127) or an instrument choice of one of the 128, and an effect
//     byte is one of the player's effects.
std::vector<std::string> hsc_module_faults(const std::uint8_t* bytes, std::size_t size, std::size_t most = 0);

// True when hsc_module_faults finds nothing.
bool playable_hsc_module(const std::uint8_t* bytes, std::size_t size);

// The one check of a board's module of any kind the show carries, which the
// build, the content tool, the bundle reader and the board maker all run:
// every reason the show refuses it, one line each, without the file's name
// (the caller names the file); empty when the show plays it.
//   - the block holds at most kLargestModule bytes (its size is 16 bits);
//   - an HSC-Tracker module passes hsc_module_faults;
//   - the header fields that drive AdPlug's loader for the kind keep it
//     inside a second, 64 MB and the file's bytes (loader_fault; a kind no
//     such check makes safe is refused whole);
//   - AdPlug's player for the kind loads it;
//   - played on a silent OPL2 for its first minute of music (the sum of
//     1/getrefresh() over its updates, at most 60,000 updates), it writes
//     nothing that needs a second chip or an OPL3 (a note, the drums or
//     four-operator voices on a second register set, the OPL3's waves),
//     asks for its updates at 1 Hz to 1 kHz each time, and does not end in
//     its first second.
// The check takes well under a second and a few MB on any block
// (bench/module_check_bench.sh).
constexpr std::size_t kLargestModule = 65535;
std::vector<std::string> module_faults(const ModuleKind& kind, const std::uint8_t* bytes, std::size_t size);
