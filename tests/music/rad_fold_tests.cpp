// A RAD version 1 tune on the show's one OPL2: AdPlug's RAD player lays it
// out as for an OPL3 (voices 0-2 on the first register set's channels 3-5,
// voices 3-8 on the second set's channels 3-8, each note also keying off a
// partner channel), and the player the kind table makes folds it back. The
// fold must strike every note the OPL3 layout strikes, on the OPL2 channel
// of its voice, and sound as loud as the library's player on an OPL3.
#include <adplug/nemuopl.h>
#include <adplug/player.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "music/module_kinds.h"
#include "music/module_provider.h"

namespace {

std::vector<std::uint8_t> our_rad() {
  std::ifstream in(std::string(BBSTRO_TEST_MODULES) + "/tune.rad", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A key-on: the channel (0-17 on an OPL3: second set + 9) and its frequency.
struct KeyOn {
  int channel, fnum, block;
  bool operator==(const KeyOn&) const = default;
};

// Notes the key-ons written to it, register set by register set.
class KeyOnChip : public Copl {
 public:
  void write(int reg, int val) override {
    regs_[currChip][reg & 0xFF] = static_cast<std::uint8_t>(val);
    if (reg >= 0xB0 && reg <= 0xB8 && (val & 0x20) && !(previous_b(reg) & 0x20)) {
      const int ch = reg - 0xB0;
      on.push_back({currChip * 9 + ch, regs_[currChip][0xA0 + ch] | (val & 3) << 8, (val >> 2) & 7});
    }
    if (reg >= 0xB0 && reg <= 0xB8) b_[currChip][reg - 0xB0] = static_cast<std::uint8_t>(val);
    if (currChip != 0) ++second_set_writes;
  }
  void init() override {}
  std::vector<KeyOn> on;
  int second_set_writes = 0;

 private:
  std::uint8_t previous_b(int reg) const { return b_[currChip][reg - 0xB0]; }
  std::uint8_t regs_[2][256] = {};
  std::uint8_t b_[2][9] = {};
};

const ModuleKind& rad() { return *find_module_kind("rad"); }

// The library's own player for the kind, on the chip given, unfolded.
std::unique_ptr<CPlayer> library_player(Copl* chip, const std::vector<std::uint8_t>& module) {
  const ModuleInMemory file(module.data(), module.size(), "music.rad");
  std::unique_ptr<CPlayer> player(rad().players.front()(chip));
  EXPECT_TRUE(player->load("music.rad", file));
  return player;
}

TEST(RadVersion1Fold, EveryNoteOfTheOpl3LayoutIsStruckOnTheOpl2ChannelOfItsVoice) {
  const std::vector<std::uint8_t> module = our_rad();
  ASSERT_GT(module.size(), 0x10u);
  ASSERT_EQ(module[0x10], 0x10) << "a version 1 tune";
  KeyOnChip opl3, opl2;
  auto library = library_player(&opl3, module);
  auto ours = make_module_player(rad(), &opl2, module.data(), module.size());
  ASSERT_TRUE(ours);
  for (int tick = 0; tick < 1500; ++tick) {
    library->update();
    ours->update();
  }
  // The voices' channels in the OPL3 layout, voice by voice.
  const int voice_channel[9] = {3, 4, 5, 12, 13, 14, 15, 16, 17};
  ASSERT_GT(opl3.on.size(), 100u);
  ASSERT_EQ(opl2.on.size(), opl3.on.size());
  for (std::size_t i = 0; i < opl3.on.size(); ++i) {
    KeyOn expected = opl3.on[i];
    int voice = -1;
    for (int v = 0; v < 9; ++v)
      if (voice_channel[v] == expected.channel) voice = v;
    ASSERT_GE(voice, 0) << "the OPL3 layout keyed channel " << expected.channel;
    expected.channel = voice;
    EXPECT_EQ(opl2.on[i], expected) << "key-on " << i;
  }
  EXPECT_GT(opl3.second_set_writes, 0);
  EXPECT_EQ(opl2.second_set_writes, 0);
}

// One OPL2, as on the show's card: writes to a second register set reach
// no chip.
class OneOpl2 : public Copl {
 public:
  void write(int reg, int val) override {
    if (currChip == 0) chip_.write(reg, val);
  }
  void init() override { chip_.init(); }
  void update(short* buf, int samples) override { chip_.update(buf, samples); }

 private:
  CNemuopl chip_{49716};
};

// Mean square of the mono fold of a stereo block.
double energy(const std::vector<short>& stereo) {
  double e = 0;
  for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
    const double v = (stereo[i] + stereo[i + 1]) / 2.0;
    e += v * v;
  }
  return e;
}

TEST(RadVersion1Fold, TheFoldedTuneIsAsLoudAsTheLibrarysPlayerOnAnOpl3) {
  // The same voices on other channels of the emulator are not sample for
  // sample the same (its channels are computed at different points of a
  // sample's cycle, so mixes differ by a sample's shift here and there),
  // but every voice must be there: the energy over the tune and over each
  // second agree.
  const std::vector<std::uint8_t> module = our_rad();
  CNemuopl opl3(49716);
  OneOpl2 opl2;
  auto library = library_player(&opl3, module);
  auto ours = make_module_player(rad(), &opl2, module.data(), module.size());
  ASSERT_TRUE(ours);
  double total_library = 0, total_ours = 0, worst = 0;
  double owed = 0;
  for (int second = 0; second < 40; ++second) {
    double library_second = 0, ours_second = 0;
    for (int tick = 0; tick < 18; ++tick) {
      owed += 49716.0 / library->getrefresh();
      const int n = static_cast<int>(owed);
      owed -= n;
      std::vector<short> a(2 * static_cast<std::size_t>(n)), b(a.size());
      opl3.update(a.data(), n);
      opl2.update(b.data(), n);
      library_second += energy(a);
      ours_second += energy(b);
      library->update();
      ours->update();
    }
    total_library += library_second;
    total_ours += ours_second;
    if (library_second > 0) worst = std::max(worst, std::abs(std::sqrt(ours_second / library_second) - 1));
  }
  ASSERT_GT(total_library, 0);
  EXPECT_NEAR(std::sqrt(total_ours / total_library), 1.0, 0.02);
  EXPECT_LT(worst, 0.15);
}

}  // namespace
