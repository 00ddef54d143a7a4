// The music player on the machine: the tick vector saved and put back, the
// chip reset at start and silenced at stop, the music from the first tick,
// the fade over 63 ticks while the notes go on, and the modes of start.
#include <algorithm>
#include <vector>

#include "assets/assets.h"
#include "music/music_player.h"
#include "music_fixture.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace {

int SentinelTicks = 0;
// A tick handler found on interrupt 1Ch before the music starts.
void sentinel_tick() { ++SentinelTicks; }

struct PlayerTest : MusicTest {
  std::vector<std::uint8_t> mod = make_test_module();

  void SetUp() override {
    MusicTest::SetUp();
    SentinelTicks = 0;
    pc::set_interrupt_vector(0x1C, sentinel_tick);
  }
  void start() { start_music(mod.data(), static_cast<std::uint16_t>(mod.size()), 1); }
  // Lets machine time run through the next n timer ticks.
  void run_ticks(int n) { m.advance_to(pc::tick_time(m.timer.next_tick + static_cast<std::uint64_t>(n) - 1)); }
  void run_seconds(double s) { m.advance_to(m.now + pc::from_seconds(s)); }
  // Key-on writes (B0h-B8h with bit 5) among writes [from, end).
  int key_ons_since(std::size_t from) const {
    int n = 0;
    for (std::size_t i = from; i < host.opl.size(); ++i) {
      if (host.opl[i].reg >= 0xB0 && host.opl[i].reg <= 0xB8 && (host.opl[i].value & 0x20)) ++n;
    }
    return n;
  }
};

TEST_F(PlayerTest, StartTakesOverTheTickAndStopPutsTheSavedVectorBackAndSilencesTheChip) {
  start();
  ASSERT_TRUE(music_playing());
  EXPECT_NE(pc::get_interrupt_vector(0x1C), sentinel_tick);
  EXPECT_NE(pc::get_interrupt_vector(0x1C), nullptr);
  run_seconds(1.0);
  EXPECT_EQ(SentinelTicks, 0);  // exclusive: the tick is not passed on
  EXPECT_GT(key_ons_since(0), 0);

  std::size_t before_stop = host.opl.size();
  stop_music();

  EXPECT_FALSE(music_playing());
  EXPECT_EQ(pc::get_interrupt_vector(0x1C), sentinel_tick);
  ASSERT_EQ(host.opl.size() - before_stop, 0xC0u);
  for (int r = 0x20; r <= 0xDF; ++r) {
    EXPECT_EQ(host.opl[before_stop + static_cast<std::size_t>(r - 0x20)].reg, r);
    EXPECT_EQ(host.opl[before_stop + static_cast<std::size_t>(r - 0x20)].value, 0);
  }
  std::uint64_t first = m.timer.next_tick;
  run_seconds(1.0);
  EXPECT_EQ(host.opl.size(), before_stop + 0xC0u);  // nothing plays any more
  EXPECT_EQ(SentinelTicks, static_cast<int>(m.timer.next_tick - first));
  EXPECT_GE(SentinelTicks, 18);
}

TEST_F(PlayerTest, StartWithExclusive0PassesEveryTickOnWhileThePlayerPlays) {
  start_music(mod.data(), static_cast<std::uint16_t>(mod.size()), 0);
  std::uint64_t first = m.timer.next_tick;
  run_seconds(2.0);
  EXPECT_EQ(SentinelTicks, static_cast<int>(m.timer.next_tick - first));
  EXPECT_GT(key_ons_since(0), 0);
}

TEST_F(PlayerTest, StartWhilePlayingStopsFirstSoStopStillRestoresTheVectorFoundFirst) {
  start();
  run_seconds(1.0);
  std::size_t before = host.opl.size();

  start();

  // The second start began with the stop's 0 to 20h-DFh.
  ASSERT_GE(host.opl.size() - before, 0xC0u);
  for (int r = 0x20; r <= 0xDF; ++r) {
    EXPECT_EQ(host.opl[before + static_cast<std::size_t>(r - 0x20)].reg, r);
    EXPECT_EQ(host.opl[before + static_cast<std::size_t>(r - 0x20)].value, 0);
  }
  stop_music();
  EXPECT_EQ(pc::get_interrupt_vector(0x1C), sentinel_tick);
}

TEST_F(PlayerTest, StopWhenIdleDoesNothing) {
  pc::port_write(0x388, 0xB0);
  pc::port_write(0x389, 0x31);
  std::size_t before = host.opl.size();

  stop_music();

  EXPECT_EQ(host.opl.size(), before);
  EXPECT_EQ(pc::get_interrupt_vector(0x1C), sentinel_tick);
  EXPECT_EQ(registers_after(host.opl)[0xB0], 0x31);
}

TEST_F(PlayerTest, StartResetsTheChip) {
  // Registers the module's player never sets itself, left set by another program.
  for (std::uint8_t r : {0x02, 0x03, 0x04}) {
    pc::port_write(0x388, r);
    pc::port_write(0x389, 0x5A);
  }
  start();
  std::vector<std::uint8_t> regs = registers_after(host.opl);
  for (int r : {0x02, 0x03, 0x04}) EXPECT_EQ(regs[r], 0) << "register " << std::hex << r;
}

TEST_F(PlayerTest, TheMusicSoundsFromTheTickAfterStart) {
  start();
  EXPECT_EQ(key_ons_since(0), 0);  // set up, nothing struck yet
  run_ticks(1);
  EXPECT_GE(key_ons_since(0), 3);  // row 0 strikes three notes
  pc::MachineTime first_tick = m.now;
  run_seconds(1.0);

  std::vector<std::int16_t> sound = render_writes(host.opl, m.now);
  EXPECT_LT(rms(sound, 0, pc::to_seconds(first_tick)), 1.0);
  EXPECT_GT(rms(sound, pc::to_seconds(first_tick) + 0.02, pc::to_seconds(first_tick) + 0.2), 1000.0);
  EXPECT_GT(rms(sound, 0.5, 1.0), 1000.0);
}

TEST_F(PlayerTest, FadeOutRaisesTheHeardLevelsOneStepATickFor63TicksWhileTheNotesGoOn) {
  start();
  run_seconds(1.0);
  std::vector<std::uint8_t> before = registers_after(host.opl);
  // Heard: the carriers, and channel 2's modulator (additive). Not heard:
  // the modulators of the FM channels 0 and 1, which the fade leaves alone.
  const std::vector<std::uint8_t> heard = {carrier_level_register(0), carrier_level_register(1),
                                           carrier_level_register(2), modulator_level_register(2)};
  const std::vector<std::uint8_t> unheard = {modulator_level_register(0), modulator_level_register(1)};
  std::size_t fade_start = host.opl.size();

  fade_out_music();
  EXPECT_EQ(host.opl.size(), fade_start);  // nothing until the next tick

  for (int k = 1; k <= 70; ++k) {
    run_ticks(1);
    std::vector<std::uint8_t> regs = registers_after(host.opl);
    for (std::uint8_t r : heard) {
      int expected = std::min(63, (before[r] & 0x3F) + k);
      ASSERT_EQ(regs[r] & 0x3F, expected) << "tick " << k << " register " << std::hex << int{r};
      ASSERT_EQ(regs[r] & 0xC0, before[r] & 0xC0);
    }
    for (std::uint8_t r : unheard) ASSERT_EQ(regs[r], before[r]) << "tick " << k;
  }
  EXPECT_GE(key_ons_since(fade_start), 3);  // row 32 struck its notes during the fade
  EXPECT_TRUE(music_playing());

  // Row 48 sets channel 0's carrier level; faded, it stays the quietest.
  std::size_t row48 = host.opl.size();
  run_ticks(40);
  bool set_again = false;
  for (std::size_t i = row48; i < host.opl.size(); ++i) {
    if (host.opl[i].reg == carrier_level_register(0)) {
      set_again = true;
      EXPECT_EQ(host.opl[i].value & 0x3F, 63);
    }
  }
  EXPECT_TRUE(set_again);
}

TEST_F(PlayerTest, TheFadedSoundFallsToSilenceOverAboutThreeAndAHalfSeconds) {
  start();
  run_seconds(1.0);
  double t0 = pc::to_seconds(m.now);
  fade_out_music();
  run_seconds(5.0);

  std::vector<std::int16_t> sound = render_writes(host.opl, m.now);
  double full = rms(sound, t0 - 0.5, t0);
  double early = rms(sound, t0, t0 + 0.5);
  double middle = rms(sound, t0 + 1.5, t0 + 2.0);
  double late = rms(sound, t0 + 3.0, t0 + 3.4);
  double after = rms(sound, t0 + 3.6, t0 + 5.0);
  ASSERT_GT(full, 1000.0);
  EXPECT_GT(early, full / 2);  // a fade, not a cut
  EXPECT_LT(middle, early);
  EXPECT_LT(late, middle);
  EXPECT_LT(after, full / 100);
}

TEST_F(PlayerTest, AModuleThePlayerCannotReadStartsNothing) {
  start_music(mod.data(), 100, 1);  // too short for one pattern
  EXPECT_FALSE(music_playing());
  EXPECT_EQ(pc::get_interrupt_vector(0x1C), sentinel_tick);
}

TEST_F(PlayerTest, TheCarriedModulePlaysMusic) {
  start_music(MusicModule, 1);
  ASSERT_TRUE(music_playing());
  run_seconds(4.0);
  std::vector<std::int16_t> sound = render_writes(host.opl, m.now);
  EXPECT_GT(rms(sound, 0.1, 4.0), 500.0);
}

}  // namespace
