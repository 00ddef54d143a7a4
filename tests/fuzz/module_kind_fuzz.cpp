// Fuzzes the one module check for one kind (BBSTRO_FUZZ_KIND, its
// extension) with any block, as a board's music file of that kind could be.
// A block module_faults passes is then played as the show plays it: the
// kind's player loads it again and runs a few seconds of its music on a
// silent chip, at rates inside the show's timer's, without stopping in its
// first second. The check must finish inside the fuzzer's limits (-timeout,
// -malloc_limit_mb) on anything.
#include <adplug/opl.h>
#include <adplug/player.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "music/module_check.h"
#include "music/module_kinds.h"

namespace {

class SilentChip : public Copl {
 public:
  void write(int, int) override {}
  void init() override {}
};

constexpr double kPlayedSeconds = 5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ModuleKind* const kind = find_module_kind(BBSTRO_FUZZ_KIND);
  if (kind == nullptr) __builtin_trap();
  // A copy of its own size, so a read past the block is the sanitizer's.
  const std::vector<std::uint8_t> block(data, data + size);
  const std::vector<std::string> faults = module_faults(*kind, block.data(), block.size());
  for (const std::string& line : faults)
    if (line.empty() || line.find('\n') != std::string::npos) __builtin_trap();
  if (!faults.empty()) return 0;
  if (size > kLargestModule) __builtin_trap();

  SilentChip chip;
  const std::unique_ptr<CPlayer> player = make_module_player(*kind, &chip, block.data(), block.size());
  if (!player) __builtin_trap();
  // Each update, then the rate for the wait until the next, as the show's
  // timer runs the player.
  double now = 0;
  for (int update = 0; update < 5000 && now < kPlayedSeconds; ++update) {
    if (!player->update()) {
      if (now < 1) __builtin_trap();
      break;
    }
    const double hz = player->getrefresh();
    if (!(hz >= 1 && hz <= 1000)) __builtin_trap();
    now += 1 / hz;
  }
  return 0;
}
