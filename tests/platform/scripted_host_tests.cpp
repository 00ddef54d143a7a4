// The test host's script: every input arrives at its own machine time, even
// several within one refresh; inputs come in time order whatever order they
// were added in, those of one time in the order added; a stop ends the
// program at its time with its code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "scripted_host.h"

namespace {

struct Read {
  char ch;
  pc::MachineTime at;
  bool operator==(const Read&) const = default;
};

// Reads n keys through the console run-time, each with the time it came.
std::vector<Read> read_keys(pc::Machine& m, int n) {
  std::vector<Read> got;
  for (int i = 0; i < n; ++i) {
    const char ch = static_cast<char>(pc::read_key());
    got.push_back({ch, m.now});
  }
  return got;
}

TEST(ScriptedHost, KeysInsideOneRefreshEachArriveAtTheirOwnTime) {
  ScriptedHost host;
  pc::Machine m(host);
  pc::MachineScope scope(m);
  // 0.3 ms apart, far less than a refresh or a timer tick.
  const pc::MachineTime t = pc::from_seconds(1.0001);
  host.key_at(t, 'a', 0x1E);
  host.key_at(t + 300'000, 'b', 0x30);
  host.key_at(t + 600'000, 'c', 0x2E);
  EXPECT_EQ(read_keys(m, 3), (std::vector<Read>{{'a', t}, {'b', t + 300'000}, {'c', t + 600'000}}));
}

TEST(ScriptedHost, InputsComeInTimeOrderAndThoseOfOneTimeInTheOrderAdded) {
  ScriptedHost host;
  pc::Machine m(host);
  pc::MachineScope scope(m);
  const pc::MachineTime one = pc::from_seconds(1), two = pc::from_seconds(2);
  host.key_at(two, 'c', 0x2E);
  host.key_at(one, 'a', 0x1E);
  host.key_at(two, 'd', 0x20);
  host.key_at(one, 'b', 0x30);
  EXPECT_EQ(read_keys(m, 4), (std::vector<Read>{{'a', one}, {'b', one}, {'c', two}, {'d', two}}));
}

TEST(ScriptedHost, AnInputAddedForAPassedTimeComesAtTheNextLook) {
  ScriptedHost host;
  pc::Machine m(host);
  pc::MachineScope scope(m);
  host.key_at(pc::from_seconds(3), 'z', 0x2C);
  m.advance_to(pc::from_seconds(2));
  host.key_at(pc::from_seconds(1), 'y', 0x15);
  EXPECT_TRUE(pc::key_waiting());
  EXPECT_EQ(m.now, pc::from_seconds(2));
  EXPECT_EQ(read_keys(m, 2), (std::vector<Read>{{'y', pc::from_seconds(2)}, {'z', pc::from_seconds(3)}}));
}

void wait_forever() {
  for (;;) pc::delay_ms(1000);
}

TEST(ScriptedHost, AStopEndsTheProgramAtItsTimeWithItsCode) {
  ScriptedHost host;
  pc::Machine m(host);
  const pc::MachineTime at = pc::from_seconds(2.5) + 12'345;
  host.stop_at(at, 42);
  host.stop_at(at + pc::from_seconds(1), 7);
  EXPECT_EQ(pc::run_program(m, wait_forever), 42);
  EXPECT_EQ(m.now, at);
}

TEST(RecordingHost, KeepsEveryRetraceWithItsTimeOnlyWhenAsked) {
  RecordingHost host;
  pc::Machine m(host);
  pc::MachineScope scope(m);
  m.advance_to(pc::from_seconds(0.1));
  EXPECT_TRUE(host.frames.empty());
  host.keep_frames = true;
  m.advance_to(pc::from_seconds(0.2));
  const std::uint64_t first = pc::retrace_at_or_before(pc::from_seconds(0.1)) + 1;
  ASSERT_EQ(host.frames.size(), pc::retrace_at_or_before(pc::from_seconds(0.2)) + 1 - first);
  for (std::size_t i = 0; i < host.frames.size(); ++i) {
    EXPECT_EQ(host.frames[i].display.frame, first + i);
    EXPECT_EQ(host.frames[i].at, pc::retrace_start(first + i));
  }
}

}  // namespace
