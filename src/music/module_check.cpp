// The check of a module's order list and instrument choices before the
// player is given it.
#include "music/module_check.h"

namespace {

constexpr std::size_t kPlayedOrderPositions = 50;
constexpr std::uint8_t kFirstGoto = 0x80;
constexpr std::uint8_t kFirstEnd = 0xB2;
constexpr std::uint8_t kChooseInstrument = 0x80;
constexpr std::size_t kInstruments = 128;

}  // namespace

bool playable_hsc_module(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size <= kHscHeaderBytes || size > kHscLargestModule) return false;
  const std::size_t patterns = (size - kHscHeaderBytes + kHscPatternBytes - 1) / kHscPatternBytes;
  const std::uint8_t* order = bytes + kHscInstrumentBytes;
  auto is_pattern = [&](std::uint8_t entry) { return entry < kFirstGoto && entry < patterns; };

  for (std::size_t pos = 0; pos < kPlayedOrderPositions; ++pos) {
    const std::uint8_t entry = order[pos];
    // The entry the player takes its pattern from at this position.
    std::uint8_t played = entry;
    if (entry >= kFirstEnd) {
      played = order[0];
    } else if (entry >= kFirstGoto) {
      played = order[entry & 0x7F];
    }
    if (!is_pattern(played)) return false;
  }

  for (std::size_t at = kHscHeaderBytes; at + 1 < size; at += 2) {
    if ((bytes[at] & kChooseInstrument) && bytes[at + 1] >= kInstruments) return false;
  }
  return true;
}
