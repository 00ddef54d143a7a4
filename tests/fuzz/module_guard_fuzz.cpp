// Fuzzes the player's guard with any block, as a file swapped in for the
// staged module would be: a block that playable_hsc_module passes is played
// by AdPlug's HSC player for a few minutes of ticks. The player is not built
// with the sanitizers, so before every row it plays, the row's pattern and
// instrument choices are read from the player's own state and must lie
// inside its tables.
#include <adplug/hsc.h>
#include <adplug/opl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "music/module_check.h"
#include "music/module_provider.h"

namespace {

class SilentChip : public Copl {
 public:
  void write(int, int) override {}
  void init() override {}
};

// The player with a look at the row it is about to play.
class WatchedPlayer : public ChscPlayer {
 public:
  using ChscPlayer::ChscPlayer;

  // The row work happens on the tick whose countdown reaches 0.
  void check_next_row() const {
    if (del != 1) return;
    std::uint8_t entry = song[songpos];
    unsigned row = pattpos;
    if (entry >= 0xB2) {
      entry = song[0];
    } else if (entry & 0x80) {
      entry = song[entry & 0x7F];
      row = 0;
    }
    if (entry >= 50) __builtin_trap();
    for (unsigned channel = 0; channel < 9; ++channel) {
      const hscnote& n = patterns[entry][row * 9 + channel];
      if ((n.note & 0x80) && n.effect >= 128) __builtin_trap();
      if (this->channel[channel].inst >= 128) __builtin_trap();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> block(data, data + size);
  if (!playable_hsc_module(block.data(), block.size())) return 0;
  SilentChip chip;
  auto player = std::make_unique<WatchedPlayer>(&chip);
  ModuleInMemory file(block.data(), block.size());
  if (!player->load("module.hsc", file)) return 0;
  // About three minutes at 18.2 ticks a second.
  for (int tick = 0; tick < 3300; ++tick) {
    player->check_next_row();
    player->update();
  }
  return 0;
}
