// The check of a module's length, order list and pattern cells, for the
// player before it is given a block and for the build's content tool.
#include "music/module_check.h"

#include <adplug/player.h>
#include <adplug/silentopl.h>

#include <utility>

namespace {

// The order list as the player holds it once loaded (hsc_order_as_loaded).
struct LoadedOrder {
  const std::uint8_t* raw;
  std::size_t patterns;
  std::uint8_t operator[](std::size_t at) const { return hsc_order_as_loaded(raw[at], patterns); }
};

// The pattern the player takes at order entry `at`: a pattern number as it
// stands (one the file does not hold is a fault, though the player would
// take it as an end), the loaded value of a jump's target entry, or entry
// 0's loaded value after an end. `from` is the entry whose value it is.
std::uint8_t pattern_played_at(const LoadedOrder& order, std::size_t at, std::size_t& from) {
  from = at;
  if (order.raw[at] < kHscFirstJump) return order.raw[at];
  const std::uint8_t entry = order[at];
  from = entry >= kHscFirstEnd ? 0 : entry & 0x7F;
  return order[from];
}

// The fault of order entry `at`, or an empty string. The message gives the
// file's own values.
std::string order_fault(const LoadedOrder& order, std::size_t at) {
  std::size_t from = 0;
  const std::uint8_t played = pattern_played_at(order, at, from);
  if (played < order.patterns) return {};
  const std::string of = " of " + std::to_string(order.patterns);
  const std::string pattern = "plays pattern " + std::to_string(order.raw[from]) + of;
  const std::string entry = "order entry " + std::to_string(at);
  const std::uint8_t raw = order.raw[at];
  if (raw < kHscFirstJump) return entry + " " + pattern;
  if (order[at] < kHscFirstEnd) return entry + " jumps to entry " + std::to_string(from) + ", which " + pattern;
  if (raw < kHscFirstEnd) {
    // A jump past the pattern count, which the player takes as an end.
    return entry + " jumps to entry " + std::to_string(raw & 0x7F) + ", past the" + of +
           " patterns, which the player takes as the end; entry 0 then " + pattern;
  }
  return entry + " ends the song, which goes back to entry 0, which " + pattern;
}

bool known_effect(std::uint8_t effect) {
  switch (effect >> 4) {
    case 0x0:
      return effect == 0x00 || effect == 0x01 || effect == 0x03 || effect == 0x05 || effect == 0x06;
    case 0x4:
    case 0x7:
    case 0x8:
    case 0x9:
    case 0xE:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::vector<std::string> hsc_module_faults(const std::uint8_t* bytes, std::size_t size, std::size_t most) {
  std::vector<std::string> faults;
  const auto full = [&] { return most != 0 && faults.size() >= most; };
  if (bytes == nullptr) {
    faults.push_back("no module");
    return faults;
  }
  if (size < kHscSmallestModule || size > kHscLargestModule) {
    faults.push_back("module is " + std::to_string(size) + " bytes, not " + std::to_string(kHscSmallestModule) +
                     " to " + std::to_string(kHscLargestModule) + " (one to fifty patterns)");
    return faults;
  }
  const std::size_t patterns = hsc_patterns_in(size);

  // The order: the first entry at fault is named.
  const LoadedOrder order{bytes + kHscOrderOffset, patterns};
  if (order.raw[0] >= kHscFirstJump && order[0] >= kHscFirstEnd) {
    faults.push_back("the order list plays no pattern");
  } else {
    for (std::size_t at = 0; at < kHscPlayedOrderEntries; ++at) {
      std::string fault = order_fault(order, at);
      if (!fault.empty()) {
        faults.push_back(std::move(fault));
        break;
      }
    }
  }
  if (full()) return faults;

  for (std::size_t p = 0; p < patterns; ++p)
    for (std::size_t cell = 0; cell < kHscRows * kHscChannels; ++cell) {
      const std::size_t at = kHscHeaderBytes + p * kHscPatternBytes + cell * 2;
      const std::uint8_t note = bytes[at], effect = bytes[at + 1];
      std::string fault;
      if (note & kHscChooseInstrument) {
        if (effect >= kHscInstruments) fault = "instrument above 127";
      } else if (note > kHscHighestNote && note != kHscKeyOff) {
        fault = "note byte " + std::to_string(note) + " above octave 7";
      } else if (!known_effect(effect)) {
        fault = "unknown effect " + std::to_string(effect);
      }
      if (fault.empty()) continue;
      faults.push_back("pattern " + std::to_string(p) + " row " + std::to_string(cell / kHscChannels) + " channel " +
                       std::to_string(cell % kHscChannels) + ": " + fault);
      if (full()) return faults;
    }
  return faults;
}

bool playable_hsc_module(const std::uint8_t* bytes, std::size_t size) {
  return hsc_module_faults(bytes, size, 1).empty();
}

std::vector<std::string> module_faults(const ModuleKind& kind, const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr) return {"no module"};
  if (size > kLargestModule) {
    return {"is " + std::to_string(size) + " bytes; the show's module block holds at most " +
            std::to_string(kLargestModule)};
  }
  if (kind.extension == kHscKind) {
    std::vector<std::string> faults = hsc_module_faults(bytes, size, 1);
    if (!faults.empty()) return faults;
  }
  CSilentopl chip;
  if (!make_module_player(kind, &chip, bytes, size))
    return {"is not a module AdPlug's " + std::string(kind.name) + " player loads"};
  return {};
}
