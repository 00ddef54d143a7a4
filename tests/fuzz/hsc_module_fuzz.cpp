// Fuzzes the HSC-Tracker module check with any file: a module it passes is
// handed to AdPlug's player as the build does, and its playing time is
// counted (bounded, for songs that never end).
#include <cstdint>
#include <vector>

#include "content/tune.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> block(data, data + size);
  const std::vector<std::string> faults = content::check_module(block);
  if (!faults.empty()) return 0;
  if (block.size() < kHscSmallestModule || block.size() > kHscLargestModule) __builtin_trap();
  if (!content::adplug_loads_module(block)) return 0;
  const double seconds = content::module_seconds(block, 30);
  if (!(seconds >= 0 && seconds <= 31)) __builtin_trap();
  return 0;
}
