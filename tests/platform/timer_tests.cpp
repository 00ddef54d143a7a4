// The BIOS timer tick as timer.h documents it: 1,193,182 / 65,536 Hz, the
// tick count at 0040:006C, then the user tick interrupt 1Ch.
#include <gtest/gtest.h>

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

}  // namespace
