// The music player at the module's own rate: the timer chip programmed and
// vector 08h taken for a module that asks other than 18.2 Hz, the BIOS's
// tick kept at 18.2 Hz, everything put back at stop and at the program's
// exit; an HSC-Tracker module that never touches the timer chip; a rate
// changing while it plays; the fade and the loop on other kinds.
#include <adplug/player.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "music/module_kinds.h"
#include "music/music_player.h"
#include "music_fixture.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/timer.h"

namespace {

int UserTicks = 0;
// A tick handler found on interrupt 1Ch before the music starts.
void user_tick() { ++UserTicks; }

std::uint32_t bios_tick_count() {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | *pc::real_memory(0x0040, static_cast<std::uint16_t>(0x6C + i));
  return v;
}

const ModuleKind& kind(const char* extension) { return *find_module_kind(extension); }

// An IMF whose every tick follows the one before by one of the player's
// ticks: 560 Hz throughout, a held note.
std::vector<std::uint8_t> steady_imf() {
  std::vector<ImfRecord> records = imf_voice(1);
  for (int i = 0; i < 600; ++i) records.push_back({0xA0, 0x57, 1});
  return make_imf(records);
}

struct RateTest : MusicTest {
  void SetUp() override {
    MusicTest::SetUp();
    UserTicks = 0;
    pc::set_interrupt_vector(0x1C, user_tick);
  }
  // The timer chip as the BIOS leaves it: mode 3, 65,536, counting.
  void expect_bios_timer() const {
    EXPECT_EQ(m.timer.divisor, 65536u);
    EXPECT_EQ(m.timer.mode, 3);
    EXPECT_TRUE(m.timer.counting);
    EXPECT_EQ(pc::get_interrupt_vector(0x08), pc::bios_timer_interrupt);
    EXPECT_EQ(pc::get_interrupt_vector(0x1C), user_tick);
  }
};

TEST_F(RateTest, AnImfAt560HertzProgramsDivisor2131AndKeepsTheBiosTickAt18Point2Hertz) {
  const std::vector<std::uint8_t> imf = steady_imf();
  start_music(imf.data(), static_cast<std::uint16_t>(imf.size()), kind("imf"), 1);
  ASSERT_TRUE(music_playing());
  EXPECT_EQ(m.timer.divisor, 2131u);
  EXPECT_EQ(m.timer.mode, 3);
  EXPECT_NE(pc::get_interrupt_vector(0x08), pc::bios_timer_interrupt);
  EXPECT_EQ(pc::get_interrupt_vector(0x1C), user_tick) << "the 1Ch tick stays the program's";

  m.advance_to(pc::from_seconds(10));
  EXPECT_EQ(m.timer.next_tick - 1, 5599u);  // 10 s x 1,193,182 / 2131
  EXPECT_EQ(bios_tick_count(), 182u);       // as the BIOS alone counts 10 s
  EXPECT_EQ(UserTicks, 182);
  std::vector<std::int16_t> sound = render_writes(host.opl, m.now);
  EXPECT_GT(rms(sound, 0.5, 10.0), 1000.0);

  stop_music();
  expect_bios_timer();
  const std::uint64_t stopped_at = pc::pit_clock_at_or_after(m.now);
  EXPECT_EQ(pc::next_tick_due(m.timer), pc::pit_clock_time(stopped_at + 65536));
  m.advance_to(m.now + pc::from_seconds(10));
  EXPECT_EQ(bios_tick_count(), 182u + 182u);
}

std::vector<std::uint8_t> ExitModule;
void program_playing_an_imf() {
  pc::set_interrupt_vector(0x1C, user_tick);
  start_music(ExitModule.data(), static_cast<std::uint16_t>(ExitModule.size()), kind("imf"), 1);
  pc::current_machine().advance_to(pc::from_seconds(2));
}

TEST_F(RateTest, TheProgramsExitPutsTheVectorsAndTheDivisorBack) {
  ExitModule = steady_imf();
  EXPECT_EQ(pc::run_program(m, program_playing_an_imf), 0);
  EXPECT_FALSE(music_playing());
  expect_bios_timer();
}

TEST_F(RateTest, AnHscModuleNeverWritesTheTimerChip) {
  std::vector<std::uint8_t> mod = make_test_module();
  start_music(mod.data(), static_cast<std::uint16_t>(mod.size()), kind("hsc"), 1);
  ASSERT_TRUE(music_playing());
  EXPECT_EQ(pc::get_interrupt_vector(0x08), pc::bios_timer_interrupt);
  EXPECT_NE(pc::get_interrupt_vector(0x1C), user_tick);
  m.advance_to(pc::from_seconds(3));
  stop_music();
  // Any count written would have moved the load clock from 0; a latch would
  // wait to be read.
  EXPECT_EQ(m.timer.base, 0u);
  EXPECT_FALSE(m.timer.latched);
  EXPECT_EQ(m.timer.next_tick, 55u);  // the power-on ticks: 3 s x 18.2 Hz, plus the one to come
  expect_bios_timer();
}

// --- a kind whose player changes its rate as it plays ---

// The rate the player asks after each update (the first at its load), the
// divisor that rate takes and how many of its interrupts make one tick; the
// last holds from there on.
struct RateStep {
  float hertz;
  std::uint32_t divisor;
  std::uint32_t interrupts;
};
// clang-format off
constexpr std::array<RateStep, 15> kRates = {{
    {18.2f, 65536, 1}, {18.2f, 65536, 1},
    {100.0f, 11932, 1}, {100.0f, 11932, 1}, {250.0f, 4773, 1},
    {0.5f, 64496, 37},                      // a long wait: 37 interrupts of 1/18.5 s
    {700.0f, 1705, 1}, {700.0f, 1705, 1},
    {3.0e6f, 1, 1},                         // faster than the clock: every PIT clock
    {1000.0f, 1193, 1},
    {18.0f, 65536, 1},                      // near enough the BIOS's rate to be it
    {10.0f, 59659, 2},
    {18.2f, 65536, 1},
    {1.0f, 62799, 19},
    {560.0f, 2131, 1},
}};
// clang-format on

struct UpdateSeen {
  pc::MachineTime t;
  std::uint32_t divisor;  // channel 0's
  bool on_user_tick;      // 1Ch was the music's, 08h the BIOS's
  bool on_timer;          // 08h was the music's, 1Ch the program's
};
std::vector<UpdateSeen> Updates;

// The script starts after kHold updates at the BIOS's rate (65.9 s): past
// the minute the kind's check plays on a silent chip before the show takes
// the module, so that the rates the check refuses (0.5 Hz, 3 MHz) reach the
// player as a module that changes its rate later would.
constexpr std::size_t kHold = 1200;

class RateScriptPlayer : public CPlayer {
 public:
  explicit RateScriptPlayer(Copl* chip) : CPlayer(chip) {}
  static CPlayer* factory(Copl* chip) { return new RateScriptPlayer(chip); }
  // The show's player is the last one loaded: what it sees starts here.
  bool load(const std::string&, const CFileProvider&) override {
    Updates.clear();
    step_ = 0;
    rewind(0);
    return true;
  }
  bool update() override {
    const pc::Machine& m = pc::current_machine();
    Updates.push_back(
        {m.now, m.timer.divisor,
         pc::get_interrupt_vector(0x1C) != user_tick && pc::get_interrupt_vector(0x08) == pc::bios_timer_interrupt,
         pc::get_interrupt_vector(0x08) != pc::bios_timer_interrupt && pc::get_interrupt_vector(0x1C) == user_tick});
    if (step_ + 1 < kHold + kRates.size()) ++step_;
    return true;
  }
  void rewind(int) override { opl->init(); }
  float getrefresh() override { return step_ < kHold ? 18.2f : kRates[step_ - kHold].hertz; }
  std::string gettype() override { return "rate script"; }

 private:
  std::size_t step_ = 0;
};

constexpr ModulePlayerFactory kRateScript[] = {RateScriptPlayer::factory};
const ModuleKind kRateScriptKind{"rsc", "rate script", kRateScript};

TEST_F(RateTest, ARateChangeReprogramsTheChannelAndMovesBetweenThe1ChAnd08hForms) {
  const std::uint8_t module[16] = {};
  start_music(module, sizeof module, kRateScriptKind, 1);
  ASSERT_TRUE(music_playing());
  m.advance_to(pc::from_seconds(71));
  ASSERT_GT(Updates.size(), kHold + kRates.size() + 20);
  // Update j falls at PIT clock C_j = C_(j-1) + the clocks of the tick
  // asked after update j - 1 (after the load for j = 1), C_0 = 0: the start.
  std::uint64_t clock = 0;
  for (std::size_t j = 0; j < Updates.size(); ++j) {
    const RateStep& asked = j < kHold ? kRates[0] : kRates[std::min(j - kHold, kRates.size() - 1)];
    clock += std::uint64_t{asked.divisor} * asked.interrupts;
    const UpdateSeen& u = Updates[j];
    ASSERT_EQ(u.t, pc::pit_clock_time(clock)) << "update " << j + 1;
    if (asked.divisor == 65536) {
      EXPECT_TRUE(u.on_user_tick) << "update " << j + 1;
      EXPECT_EQ(u.divisor, 65536u) << "update " << j + 1;
    } else {
      EXPECT_TRUE(u.on_timer) << "update " << j + 1;
      EXPECT_EQ(u.divisor, asked.divisor) << "update " << j + 1;
    }
  }
  stop_music();
  expect_bios_timer();
}

// --- the fade and the loop on other kinds ---

TEST_F(RateTest, TheFadeBringsAnImfToSilenceInAboutThreeAndAHalfSeconds) {
  const std::vector<std::uint8_t> imf = steady_imf();
  start_music(imf.data(), static_cast<std::uint16_t>(imf.size()), kind("imf"), 1);
  m.advance_to(pc::from_seconds(1));
  fade_out_music();
  m.advance_to(pc::from_seconds(6));
  std::vector<std::int16_t> sound = render_writes(host.opl, m.now);
  const double full = rms(sound, 0.5, 1.0);
  ASSERT_GT(full, 1000.0);
  EXPECT_GT(rms(sound, 1.0, 1.5), full / 2);  // one step a BIOS tick, not one a music tick
  EXPECT_LT(rms(sound, 2.5, 3.0), rms(sound, 1.0, 1.5));
  EXPECT_LT(rms(sound, 4.6, 6.0), full / 100);
  EXPECT_TRUE(music_playing());
}

TEST_F(RateTest, ADroThatStaysAtItsEndIsRewoundAndItsResetKeepsTheFade) {
  const std::vector<std::uint8_t> dro = make_dro2_held_note(19, 50);  // 50 waits of 20 ms
  start_music(dro.data(), static_cast<std::uint16_t>(dro.size()), kind("dro"), 1);
  ASSERT_TRUE(music_playing());
  auto key_ons = [&](pc::MachineTime from, pc::MachineTime to) {
    int n = 0;
    for (const OplWrite& w : host.opl)
      if (w.t >= from && w.t < to && w.reg == 0xB0 && (w.value & 0x20)) ++n;
    return n;
  };
  m.advance_to(pc::from_seconds(5.5));
  // One key-on at the start, then one each time the song comes round again:
  // 1 ms to its first tick, 1,000 ms of song, a tick said "ended" twice.
  EXPECT_EQ(key_ons(0, pc::from_seconds(1)), 1);
  EXPECT_EQ(key_ons(pc::from_seconds(1), pc::from_seconds(5.5)), 5);

  fade_out_music();
  m.advance_to(pc::from_seconds(9.6));
  EXPECT_GE(key_ons(pc::from_seconds(5.5), pc::from_seconds(9.6)), 4);
  // The rewinds during the fade reset the chip: the levels go out faded all
  // the same, the quietest once 63 BIOS ticks have passed.
  std::vector<std::int16_t> sound = render_writes(host.opl, m.now);
  const double full = rms(sound, 4.5, 5.5);
  ASSERT_GT(full, 1000.0);
  EXPECT_LT(rms(sound, 9.05, 9.6), full / 100);
  EXPECT_EQ(registers_after(host.opl)[carrier_level_register(0)] & 0x3F, 63);
}

// A RAW capture at 100 Hz (clock 11,932) of a note held for a second: the
// voice set up and keyed on, five waits of 20 ticks, with or without its
// end mark.
std::vector<std::uint8_t> raw_held_note(bool end_mark) {
  std::vector<std::uint8_t> raw = {'R', 'A', 'W', 'A', 'D', 'A', 'T', 'A', 0x9C, 0x2E};
  for (const ImfRecord& r : imf_voice(0)) raw.insert(raw.end(), {r.value, r.reg});  // data, then register
  for (int i = 0; i < 7; ++i) raw.insert(raw.end(), {20, 0});                       // wait 20 ticks
  if (end_mark) raw.insert(raw.end(), {0xFF, 0xFF});
  return raw;
}

class RawEnds : public RateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RawEnds, ARawCaptureLoopsWithOneResetEachTimeRoundWithOrWithoutItsEndMark) {
  const std::vector<std::uint8_t> raw = raw_held_note(GetParam());
  start_music(raw.data(), static_cast<std::uint16_t>(raw.size()), kind("raw"), 1);
  ASSERT_TRUE(music_playing());
  EXPECT_EQ(m.timer.divisor, 11932u);
  m.advance_to(pc::from_seconds(5.5));
  int key_ons = 0, resets = 0;
  for (const OplWrite& w : host.opl) {
    if (w.reg == 0xB0 && (w.value & 0x20)) ++key_ons;
    if (w.reg == 0xF5) ++resets;  // the last register a chip reset writes
  }
  // Each time round with the mark: 140 ticks of song and the tick of the
  // mark (key-ons at 0, 1.41, 2.82 and 4.23 s). Without it, the player
  // says "ended" once the last wait begins (its 19 ticks are not played)
  // and again at the next tick: 123 ticks, key-ons every 1.23 s, 5 of them.
  EXPECT_EQ(key_ons, GetParam() ? 4 : 5);
  EXPECT_EQ(resets, key_ons) << "a reset before each time the song starts, the load's first";
}

INSTANTIATE_TEST_SUITE_P(Marks, RawEnds, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
  return std::string(p.param ? "WithEndMark" : "WithoutEndMark");
});

TEST_F(RateTest, AModuleItsKindsCheckRefusesStartsNothing) {
  const std::vector<std::uint8_t> imf = steady_imf();
  start_music(imf.data(), static_cast<std::uint16_t>(imf.size()), kind("dro"), 1);
  EXPECT_FALSE(music_playing());
  expect_bios_timer();
}

}  // namespace
