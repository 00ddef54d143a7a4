// Whether a block of bytes is an HSC-Tracker module that the player can run
// without reading outside its tables: the player indexes its pattern and
// instrument tables straight from the module's bytes, so a block that is not
// such a module (a file swapped in for the staged one) is refused before it
// is played.
#pragma once

#include <cstddef>
#include <cstdint>

// The module's layout, as the player reads it:
//   0        128 instruments of 12 bytes
//   1536     the order list: 51 bytes, of which the first 50 are played
//            00h-7Fh  a pattern number
//            80h-B1h  go to order position (byte and 7Fh), whose entry is played
//            B2h-FFh  the end: back to position 0, whose entry is played
//   1587     the patterns, 64 rows of 9 channels, 2 bytes a note
//            (note, effect); a note with bit 7 set chooses the instrument
//            in its effect byte
constexpr std::size_t kHscInstrumentBytes = 128 * 12;
constexpr std::size_t kHscOrderBytes = 51;
constexpr std::size_t kHscPatternBytes = 64 * 9 * 2;
constexpr std::size_t kHscHeaderBytes = kHscInstrumentBytes + kHscOrderBytes;
constexpr std::size_t kHscMostPatterns = 50;
constexpr std::size_t kHscLargestModule = kHscHeaderBytes + kHscMostPatterns * kHscPatternBytes;

// True when every order position the player can reach names a pattern that
// the block holds (at least its first byte; the rest of a short last pattern
// plays as empty rows) and every instrument choice names one of the 128.
bool playable_hsc_module(const std::uint8_t* bytes, std::size_t size);
