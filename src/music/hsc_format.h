// The HSC-Tracker module's layout, as AdPlug's HSC player reads it. The
// player's guard (music/module_check.h) and the content tools that compile
// and check the modules the show carries both take it from here.
#pragma once

#include <cstddef>
#include <cstdint>

//   0        128 instruments of 12 bytes
//   1536     the order list: 51 entries, of which the first 50 are played
//            00h-7Fh  a pattern number
//            80h-B1h  go to order entry (value and 7Fh), whose value the
//                     player then takes as the pattern number
//            B2h-FFh  the end: back to entry 0, whose value the player then
//                     takes as the pattern number
//            On loading, the player turns every entry whose low seven bits
//            are the module's pattern count or more into FFh, an end: a
//            pattern the file does not hold, and a jump to an entry at or
//            past that count, alike (hsc_order_as_loaded).
//   1587     the patterns, 64 rows of 9 channels, 2 bytes a cell (note,
//            effect); a note with bit 7 set chooses the instrument in its
//            effect byte. The module holds as many patterns as fit whole
//            (at most 50); the bytes after the last whole one are ignored.
constexpr std::size_t kHscInstruments = 128;
constexpr std::size_t kHscInstrumentBytes = kHscInstruments * 12;
constexpr std::size_t kHscOrderOffset = kHscInstrumentBytes;
constexpr std::size_t kHscOrderBytes = 51;
constexpr std::size_t kHscPlayedOrderEntries = 50;
constexpr std::size_t kHscRows = 64;
constexpr std::size_t kHscChannels = 9;
constexpr std::size_t kHscPatternBytes = kHscRows * kHscChannels * 2;
constexpr std::size_t kHscHeaderBytes = kHscInstrumentBytes + kHscOrderBytes;  // where the patterns start
constexpr std::size_t kHscMostPatterns = 50;

// The file lengths the player loads: one whole pattern up to fifty and a byte.
constexpr std::size_t kHscSmallestModule = kHscHeaderBytes + kHscPatternBytes;
constexpr std::size_t kHscLargestModule = kHscHeaderBytes + kHscMostPatterns * kHscPatternBytes + 1;

// Order list values.
constexpr std::uint8_t kHscFirstJump = 0x80;
constexpr std::uint8_t kHscFirstEnd = 0xB2;
constexpr std::uint8_t kHscOrderEnd = 0xFF;  // the end marker a compiler writes

// An order entry as the player holds it after loading a module of
// `patterns` patterns.
constexpr std::uint8_t hsc_order_as_loaded(std::uint8_t entry, std::size_t patterns) {
  return (entry & 0x7F) >= patterns ? kHscOrderEnd : entry;
}

// Note bytes: 1 to 96 play a note (octaves 0 to 7), 127 releases the key,
// bit 7 chooses an instrument.
constexpr std::uint8_t kHscHighestNote = 96;
constexpr std::uint8_t kHscKeyOff = 127;
constexpr std::uint8_t kHscChooseInstrument = 0x80;

// The number of whole patterns in a module of `size` bytes (at most 50).
constexpr std::size_t hsc_patterns_in(std::size_t size) {
  if (size < kHscHeaderBytes) return 0;
  const std::size_t whole = (size - kHscHeaderBytes) / kHscPatternBytes;
  return whole < kHscMostPatterns ? whole : kHscMostPatterns;
}
