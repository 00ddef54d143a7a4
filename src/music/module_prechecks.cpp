// The per-kind checks of the header fields AdPlug's loaders act on, written
// from each format as its loader reads it, and the kinds whose loader or
// player no check of ours makes safe: for those the whole kind is refused.
#include "music/module_prechecks.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "music/hsc_format.h"
#include "music/module_check.h"

namespace {

// HSC Packed: the HSC-Tracker module, run-length packed. AdPlug's loader
//   0       word   the unpacked size (at most 59187, else refused)
//   2       pairs  (count, byte): count copies of byte
// reads the whole file's length of bytes from offset 2 (the last two past
// the end: 0), and unpacks the pairs until their counts reach the unpacked
// size; a run that reaches it is cut one byte short, so the module's last
// byte is left unwritten, and when the runs fall short the module ends where
// they do. It then takes the module as the HSC player holds one (instruments,
// order list, patterns) but without the HSC loader's pass over the order
// list, which turns an entry past the patterns into the end: the player
// follows the entries as they stand.
constexpr std::size_t kHspLargestUnpacked = 59187;

std::string hsp_fault(const std::uint8_t* bytes, std::size_t size) {
  if (size < 2) return {};  // the loader finds no module
  const std::size_t claimed = bytes[0] | (bytes[1] << 8);
  if (claimed > kHspLargestUnpacked) return {};
  // The loader's own unpacking, into a module the HSC check can read.
  std::vector<std::uint8_t> packed(bytes + 2, bytes + size);
  packed.resize(size, 0);
  std::vector<std::uint8_t> module(claimed, 0);
  std::size_t unpacked = claimed;
  bool last_unwritten = false;
  std::size_t at = 0;
  for (std::size_t i = 0; i < size; i += 2) {
    if (at >= claimed) break;
    const std::size_t run = packed[i];
    const std::uint8_t value = i + 1 < size ? packed[i + 1] : 0;
    const std::size_t written = at + run < claimed ? run : claimed - at - 1;
    if (at + run >= claimed) last_unwritten = true;
    std::fill(module.begin() + at, module.begin() + at + written, value);
    at += run;
  }
  if (at < claimed) unpacked = at;
  if (unpacked < kHscHeaderBytes) return {};  // the loader refuses it
  module.resize(unpacked);

  std::vector<std::string> faults = hsc_module_faults(module.data(), module.size(), 1);
  if (unpacked < kHscSmallestModule) return "unpacked, " + faults.front();
  const std::size_t patterns = hsc_patterns_in(unpacked);
  for (std::size_t entry = 0; entry < kHscPlayedOrderEntries; ++entry) {
    const std::uint8_t raw = module[kHscOrderOffset + entry];
    if (raw < kHscFirstEnd && hsc_order_as_loaded(raw, patterns) != raw) {
      return "unpacked, its order entry " + std::to_string(entry) + " names pattern or entry " +
             std::to_string(raw & 0x7F) + " of " + std::to_string(patterns) +
             ", which AdPlug's HSC Packed player follows as it stands";
    }
  }
  // The byte the unpacker leaves unwritten may be anything: as an
  // instrument choice's instrument it would send the player outside its
  // table.
  if (last_unwritten && unpacked == claimed) {
    const std::size_t last = claimed - 1;
    if (last >= kHscHeaderBytes && (last - kHscHeaderBytes) % 2 == 1 &&
        last < kHscHeaderBytes + patterns * kHscPatternBytes && (module[last - 1] & kHscChooseInstrument)) {
      return "its last byte, which AdPlug's unpacker leaves unwritten, is an instrument choice's instrument";
    }
  }
  if (!faults.empty()) return "unpacked, " + faults.front();
  return {};
}

// DOSBox Raw OPL, version 2: AdPlug's loader
//   0   "DBRAWOPL", then 2 (a 32-bit word)
//   12  dword  the count of register pairs
//   16  dword  length in ms;  20 hardware, 21 format, 22 packing
//   23  byte   short delay code;  24 long delay code;  25 byte  code map length
//   26  the code map, then the pairs
// checks the pair count against the bytes left but then reads twice as many
// bytes into a buffer of that size: past the file, the buffer holds whatever
// the heap held, and the player plays it (differently each run). A count of
// pairs the file does not hold whole is refused.
std::string dro2_fault(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::size_t kHeader = 26;
  const auto dword = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16)) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  };
  if (size < kHeader || std::string_view(reinterpret_cast<const char*>(bytes), 8) != "DBRAWOPL" || dword(8) != 2)
    return {};
  const std::uint64_t pairs = dword(12);
  const std::uint64_t held = (size - kHeader - std::min<std::size_t>(bytes[25], size - kHeader)) / 2;
  if (pairs <= held) return {};
  return "claims " + std::to_string(pairs) + " register pairs, but its file holds " + std::to_string(held) +
         "; AdPlug's DOSBox Raw OPL player would play the memory after them";
}

}  // namespace

std::string loader_fault(const ModuleKind& kind, const std::uint8_t* bytes, std::size_t size) {
  if (kind.extension == "hsp") return hsp_fault(bytes, size);
  if (kind.extension == "dro") return dro2_fault(bytes, size);
  return {};
}
