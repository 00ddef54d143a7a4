// The timer chip's channel 0 and the BIOS timer tick as timer.h documents
// them: the control word and the count at ports 43h and 40h, interrupt times
// at the programmed divisor (1,193,182 / 65,536 Hz at power-on), the latched
// count, the tick count at 0040:006C, then the user tick interrupt 1Ch.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/ports.h"
#include "scripted_host.h"

namespace {

struct TimerTest : ::testing::Test {
  RecordingHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
};

int ticks_seen = 0;
pc::MachineTime last_tick_time = 0;
void tick_handler() {
  ++ticks_seen;
  last_tick_time = pc::current_machine().now;
}

TEST_F(TimerTest, TimerTickRunsTheInterrupt1ChHandlerAt18Point2Hertz) {
  ticks_seen = 0;
  EXPECT_EQ(pc::get_interrupt_vector(0x1C), nullptr);
  pc::set_interrupt_vector(0x1C, tick_handler);
  m.advance_to(pc::from_seconds(10));
  EXPECT_EQ(ticks_seen, 182);  // 10 s x 18.2065 Hz
  EXPECT_EQ(last_tick_time, pc::tick_time(182));
  pc::set_interrupt_vector(0x1C, nullptr);
  m.advance_to(pc::from_seconds(11));
  EXPECT_EQ(ticks_seen, 182);
}

std::uint32_t tick_count() {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | *pc::real_memory(0x0040, static_cast<std::uint16_t>(0x6C + i));
  return v;
}

void set_tick_count(std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    *pc::real_memory(0x0040, static_cast<std::uint16_t>(0x6C + i)) = static_cast<std::uint8_t>(v >> (8 * i));
}

// The count the 1Ch handler sees when it runs.
std::vector<std::uint32_t> counts_seen;
void count_handler() { counts_seen.push_back(tick_count()); }

TEST_F(TimerTest, TheUserTickRunsAfterTheBiosHasCountedTheTick) {
  counts_seen.clear();
  pc::set_interrupt_vector(0x1C, count_handler);
  m.advance_to(pc::tick_time(3));
  EXPECT_EQ(counts_seen, (std::vector<std::uint32_t>{1, 2, 3}));
  pc::set_interrupt_vector(0x1C, nullptr);
}

struct CountCase {
  const char* what;
  std::uint32_t before;
  std::uint64_t ticks;
  std::uint32_t after;
};

class TickCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(TickCount, CountsEveryTickInADoubleWord) {
  RecordingHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
  EXPECT_EQ(tick_count(), 0u) << "the count starts at 0";
  set_tick_count(GetParam().before);
  m.advance_to(pc::tick_time(GetParam().ticks));
  EXPECT_EQ(tick_count(), GetParam().after);
  EXPECT_EQ(m.timer.next_tick, GetParam().ticks + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, TickCount,
                         ::testing::Values(CountCase{"first_tick", 0, 1, 1}, CountCase{"ten_seconds", 0, 182, 182},
                                           CountCase{"carry_into_the_second_byte", 0xFF, 1, 0x100},
                                           CountCase{"carry_into_the_third_byte", 0xFFFF, 1, 0x10000},
                                           CountCase{"carry_into_the_fourth_byte", 0xFFFFFF, 1, 0x1000000},
                                           CountCase{"from_a_count_the_program_set", 0x12345678, 2, 0x1234567A}),
                         [](const ::testing::TestParamInfo<CountCase>& param_info) {
                           return std::string(param_info.param.what);
                         });

TEST_F(TimerTest, NoTickBeforeItsTime) {
  m.advance_to(pc::tick_time(1) - 1);
  EXPECT_EQ(tick_count(), 0u);
  EXPECT_EQ(m.timer.next_tick, 1u);
  m.advance_to(pc::tick_time(1));
  EXPECT_EQ(tick_count(), 1u);
}

// --- channel 0 programmed through its ports ---

// The times at which IRQ 0's handler ran, in place of the BIOS's.
std::vector<pc::MachineTime> irq_times;
void record_irq() { irq_times.push_back(pc::current_machine().now); }

void program(std::uint8_t control, std::initializer_list<std::uint8_t> count) {
  pc::port_write(0x43, control);
  for (std::uint8_t b : count) pc::port_write(0x40, b);
}

TEST_F(TimerTest, AtPowerOnInterrupt08hRunsTheBiosTickAtTickTimeN) {
  EXPECT_EQ(pc::get_interrupt_vector(0x08), pc::bios_timer_interrupt);
  // The BIOS's handler, chained to from a handler that notes each time.
  static pc::InterruptHandler bios = nullptr;
  bios = pc::get_interrupt_vector(0x08);
  irq_times.clear();
  pc::set_interrupt_vector(0x08, [] {
    record_irq();
    bios();
  });
  m.advance_to(pc::tick_time(2000));
  ASSERT_EQ(irq_times.size(), 2000u);
  for (std::uint64_t n = 1; n <= 2000; ++n) ASSERT_EQ(irq_times[n - 1], pc::tick_time(n)) << "tick " << n;
  EXPECT_EQ(tick_count(), 2000u);
}

struct CountWrite {
  const char* what;
  std::uint8_t control;
  std::vector<std::uint8_t> bytes;
  std::uint32_t divisor;
  std::uint8_t mode;
};

class CountWrites : public ::testing::TestWithParam<CountWrite> {};

TEST_P(CountWrites, SetTheDivisorAndTheInterruptsFallAtItsMultiplesFromTheWrite) {
  RecordingHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
  // Somewhere between two PIT clocks, so that c0 is the first one after.
  const pc::MachineTime written = pc::from_seconds(0.3) + 417;
  m.advance_to(written);
  irq_times.clear();
  pc::set_interrupt_vector(0x08, record_irq);
  const CountWrite& w = GetParam();
  pc::port_write(0x43, w.control);
  for (std::size_t i = 0; i < w.bytes.size(); ++i) {
    EXPECT_FALSE(m.timer.counting) << "counting before byte " << i;
    pc::port_write(0x40, w.bytes[i]);
  }
  EXPECT_EQ(m.timer.divisor, w.divisor);
  EXPECT_EQ(m.timer.mode, w.mode);
  const std::uint64_t c0 = pc::pit_clock_at_or_after(written);
  ASSERT_GE(pc::pit_clock_time(c0), written);
  ASSERT_LT(pc::pit_clock_time(c0 - 1), written);
  m.advance_to(pc::pit_clock_time(c0 + 40 * std::uint64_t{w.divisor}));
  ASSERT_EQ(irq_times.size(), 40u);
  for (std::uint64_t k = 1; k <= 40; ++k)
    EXPECT_EQ(irq_times[k - 1], pc::pit_clock_time(c0 + k * w.divisor)) << "interrupt " << k;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, CountWrites, ::testing::Values(
    CountWrite{"low_then_high_zero_is_65536", 0x36, {0x00, 0x00}, 65536, 3},
    CountWrite{"low_then_high_560_hertz", 0x36, {0x53, 0x08}, 2131, 3},
    CountWrite{"rate_generator", 0x34, {0x00, 0x10}, 4096, 2},
    CountWrite{"low_byte_only", 0x16, {0x80}, 128, 3},
    CountWrite{"low_byte_only_zero", 0x14, {0x00}, 65536, 2},
    CountWrite{"high_byte_only", 0x26, {0x02}, 512, 3},
    CountWrite{"mode_7_is_mode_3", 0x3E, {0xE8, 0x03}, 1000, 3},
    CountWrite{"mode_6_is_mode_2", 0x3C, {0xE8, 0x03}, 1000, 2},
    CountWrite{"bcd_1234", 0x37, {0x34, 0x12}, 1234, 3},
    CountWrite{"bcd_zero_is_10000", 0x35, {0x00, 0x00}, 10000, 2}),
    [](const ::testing::TestParamInfo<CountWrite>& p) { return std::string(p.param.what); });
// clang-format on

TEST_F(TimerTest, ControlWordsForChannels1And2LeaveChannel0AsItWas) {
  pc::port_write(0x43, 0x74);  // channel 1, mode 2
  pc::port_write(0x41, 0x12);
  pc::port_write(0x41, 0x00);
  pc::port_write(0x43, 0xB6);  // channel 2, mode 3
  pc::port_write(0x42, 0x34);
  pc::port_write(0x42, 0x00);
  EXPECT_EQ(m.timer.divisor, 65536u);
  EXPECT_EQ(m.timer.mode, 3);
  m.advance_to(pc::tick_time(5));
  EXPECT_EQ(tick_count(), 5u);
  EXPECT_EQ(pc::port_read(0x42), 0xFF);
}

TEST_F(TimerTest, ARateGeneratorsNewCountWithoutAControlWordTakesOverAtTheEndOfThePeriod) {
  irq_times.clear();
  pc::set_interrupt_vector(0x08, record_irq);
  program(0x34, {0xE8, 0x03});  // 1000
  const std::uint64_t c0 = pc::pit_clock_at_or_after(m.now);
  m.advance_to(pc::pit_clock_time(c0 + 2500));
  pc::port_write(0x40, 0xF4);
  pc::port_write(0x40, 0x01);  // 500
  m.advance_to(pc::pit_clock_time(c0 + 4000));
  EXPECT_EQ(irq_times, (std::vector<pc::MachineTime>{pc::pit_clock_time(c0 + 1000), pc::pit_clock_time(c0 + 2000),
                                                     pc::pit_clock_time(c0 + 3000), pc::pit_clock_time(c0 + 3500),
                                                     pc::pit_clock_time(c0 + 4000)}));
}

TEST_F(TimerTest, ModeZeroInterruptsOnceAtTheTerminalCount) {
  irq_times.clear();
  pc::set_interrupt_vector(0x08, record_irq);
  program(0x30, {0x00, 0x04});  // 1024
  const std::uint64_t c0 = pc::pit_clock_at_or_after(m.now);
  m.advance_to(pc::from_seconds(1));
  EXPECT_EQ(irq_times, (std::vector<pc::MachineTime>{pc::pit_clock_time(c0 + 1024)}));
}

// Latches the count at PIT clock `at` (a time within it), lets time run on,
// and reads it low byte then high byte.
std::uint16_t latched_count_at(pc::Machine& m, std::uint64_t at) {
  m.advance_to(pc::pit_clock_time(at) + 300);
  pc::port_write(0x43, 0x00);
  m.advance_to(m.now + 5'000'000);
  pc::port_write(0x43, 0x00);  // a second latch before the read changes nothing
  const std::uint8_t low = pc::port_read(0x40);
  return static_cast<std::uint16_t>(low | (pc::port_read(0x40) << 8));
}

struct LatchCase {
  const char* what;
  std::uint8_t control;  // 0: the power-on programming
  std::uint16_t count;
  std::uint64_t clocks_after_load;
  std::uint16_t reads;
};

class LatchedReads : public ::testing::TestWithParam<LatchCase> {};

TEST_P(LatchedReads, GiveTheCountAtTheLatchLowThenHigh) {
  RecordingHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
  const LatchCase& c = GetParam();
  std::uint64_t c0 = 0;
  if (c.control) {
    m.advance_to(pc::from_seconds(0.25));
    program(c.control, {static_cast<std::uint8_t>(c.count), static_cast<std::uint8_t>(c.count >> 8)});
    c0 = pc::pit_clock_at_or_after(m.now);
  }
  EXPECT_EQ(latched_count_at(m, c0 + c.clocks_after_load), c.reads);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, LatchedReads, ::testing::Values(
    LatchCase{"power_on_at_load", 0, 0, 0, 0x0000},
    LatchCase{"power_on_one_clock_in", 0, 0, 1, 0xFFFE},           // mode 3: down by two
    LatchCase{"power_on_second_half", 0, 0, 32768 + 10, 0xFFEC},
    LatchCase{"power_on_third_tick", 0, 0, 2 * 65536 + 100, 0xFF38},
    LatchCase{"rate_generator_at_load", 0x34, 1000, 0, 1000},
    LatchCase{"rate_generator_counts_down_by_one", 0x34, 1000, 1, 999},
    LatchCase{"rate_generator_last_clock", 0x34, 1000, 999, 1},
    LatchCase{"rate_generator_next_period", 0x34, 1000, 1000 + 250, 750},
    LatchCase{"square_wave_odd_first_half", 0x36, 1001, 3, 994},
    LatchCase{"square_wave_odd_second_half", 0x36, 1001, 501 + 3, 994},
    LatchCase{"interrupt_on_terminal_count_wraps", 0x30, 100, 101, 0xFFFF},
    LatchCase{"bcd_rate_generator", 0x35, 0x1000, 1, 0x0999}),
    [](const ::testing::TestParamInfo<LatchCase>& p) { return std::string(p.param.what); });
// clang-format on

TEST_F(TimerTest, ReadsWithoutALatchFollowTheCountAndTheAccessMode) {
  program(0x14, {0x00});  // mode 2, low byte only, 65,536
  const std::uint64_t c0 = pc::pit_clock_at_or_after(m.now);
  m.advance_to(pc::pit_clock_time(c0 + 0x123));
  EXPECT_EQ(pc::port_read(0x40), 0xDD);  // 10000h - 123h = FEDDh
  EXPECT_EQ(pc::port_read(0x40), 0xDD);
  pc::port_write(0x43, 0x24);  // mode 2, high byte only: the count stops until written
  EXPECT_FALSE(m.timer.counting);
  pc::port_write(0x40, 0x02);  // 512
  const std::uint64_t c1 = pc::pit_clock_at_or_after(m.now);
  m.advance_to(pc::pit_clock_time(c1 + 0x10));
  EXPECT_EQ(pc::port_read(0x40), 0x01);  // 1F0h: its high byte
}

TEST_F(TimerTest, ReadBackLatchesStatusThenCount) {
  program(0x34, {0xE8, 0x03});  // mode 2, 1000
  const std::uint64_t c0 = pc::pit_clock_at_or_after(m.now);
  m.advance_to(pc::pit_clock_time(c0 + 10));
  pc::port_write(0x43, 0xC2);  // read-back: count and status of channel 0
  m.advance_to(pc::pit_clock_time(c0 + 500));
  EXPECT_EQ(pc::port_read(0x40), 0xB4);  // OUT high, count loaded, access 3, mode 2, binary
  EXPECT_EQ(pc::port_read(0x40), 990 & 0xFF);
  EXPECT_EQ(pc::port_read(0x40), 990 >> 8);
  pc::port_write(0x43, 0x34);
  pc::port_write(0x43, 0xE2);  // status only: waiting for the count
  EXPECT_EQ(pc::port_read(0x40), 0xF4);
}

int user_ticks = 0;
int own_interrupts = 0;
pc::InterruptHandler saved_08h = nullptr;
// A program's handler at eight times the BIOS rate, passing every eighth
// interrupt on to the BIOS as music drivers did.
void eight_times_handler() {
  if (++own_interrupts % 8 == 0) saved_08h();
}
void count_user_tick() { ++user_ticks; }

TEST_F(TimerTest, AProgramsOwn08hHandlerChainingToTheBiosKeepsTheTickCountAt18Point2Hertz) {
  user_ticks = own_interrupts = 0;
  pc::set_interrupt_vector(0x1C, count_user_tick);
  saved_08h = pc::get_interrupt_vector(0x08);
  pc::set_interrupt_vector(0x08, eight_times_handler);
  program(0x36, {0x00, 0x20});  // 8192
  m.advance_to(pc::from_seconds(10));
  EXPECT_EQ(own_interrupts, 1456);  // 10 s x 145.65 Hz
  EXPECT_EQ(tick_count(), 182u);
  EXPECT_EQ(user_ticks, 182);
  // Back to the BIOS's rate and handler: the count goes on from there.
  pc::set_interrupt_vector(0x08, saved_08h);
  program(0x36, {0x00, 0x00});
  m.advance_to(pc::from_seconds(20));
  EXPECT_EQ(tick_count(), 182u + 182u);
}

}  // namespace
