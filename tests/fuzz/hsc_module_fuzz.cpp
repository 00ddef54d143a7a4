// Fuzzes the HSC-Tracker module check with any file, content::board_module as
// the build and the board maker call it: a module it passes has been loaded
// by AdPlug's player, is the file itself, and its playing time is counted
// (bounded, for songs that never end); one it refuses is refused with a line.
#include <cstdint>
#include <vector>

#include "content/board.h"
#include "content/tune.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);
  const std::vector<std::string> faults = content::check_module(file);
  std::vector<std::uint8_t> block;
  std::string error;
  const bool taken = content::board_module(std::string_view(reinterpret_cast<const char*>(data), size), block, error);
  // A file over the limit is refused by its size before it is checked.
  if (size > content::largest_board_file(content::BoardFile::module)) {
    if (taken || error != content::board_file_size_fault(content::BoardFile::module, size)) __builtin_trap();
    return 0;
  }
  if (!faults.empty()) {
    if (taken || error.find(faults.front()) == std::string::npos) __builtin_trap();
    return 0;
  }
  if (file.size() < kHscSmallestModule || file.size() > kHscLargestModule) __builtin_trap();
  // What AdPlug cannot load is refused; what it loads may still be refused
  // by the check's run of its first minute (an early end, a timer rate out
  // of range), always with a line saying why.
  if (taken && !content::adplug_loads_module(file)) __builtin_trap();
  if (!taken) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (block != file) __builtin_trap();
  const double seconds = content::module_seconds(block, 30);
  if (!(seconds >= 0 && seconds <= 31)) __builtin_trap();
  return 0;
}
