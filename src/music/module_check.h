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
// (the caller names the file); empty when the show plays it. The module's
// block holds at most kLargestModule bytes (its size is 16 bits); AdPlug's
// player for the kind must load it; an HSC-Tracker module must also pass
// hsc_module_faults.
constexpr std::size_t kLargestModule = 65535;
std::vector<std::string> module_faults(const ModuleKind& kind, const std::uint8_t* bytes, std::size_t size);
