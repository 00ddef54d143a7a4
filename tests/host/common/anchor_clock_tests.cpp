// The host clock's rule (host/common/anchor_clock.h), as the page drives it:
// at each animation frame the machine runs up to the frame's time and no
// further, without drift over a long show, and after a stall (a hidden tab)
// it goes on from where it stopped. The window's use of it is in
// sdl_host_tests.cpp.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/common/anchor_clock.h"
#include "platform/machine_time.h"

namespace {

constexpr std::int64_t kStart = 5'000 * pc::kNanosPerMilli;  // the page's clock when the show starts
constexpr std::int64_t kFrameNs = 16'666'667;                // a 60 Hz display

// A machine that waits retrace by retrace, as the show's frame loop does,
// driven through the clock as the page host drives it.
struct Machine {
  host::AnchorClock clock{kStart};
  std::uint64_t retrace = 0;  // the retrace the machine has reached

  // One animation frame at page time t: the machine runs on while it may.
  void animation_frame(std::int64_t t) {
    clock.frame(t);
    while (clock.reaches(pc::retrace_start(retrace), pc::retrace_start(retrace + 1))) ++retrace;
  }
  // The retrace that page time t falls in, on the clock's anchor.
  std::uint64_t due(std::int64_t t) const { return pc::retrace_at_or_before(t - clock.anchor()); }
};

TEST(AnchorClock, EachFrameRunsTheMachineToTheFramesTimeWithoutDriftOverTenMinutes) {
  Machine m;
  std::int64_t t = kStart;
  for (int i = 0; i < 60 * 600; ++i) {
    // Frames come a little early or late, never regularly.
    t += kFrameNs + ((i * 7919) % 5 - 2) * pc::kNanosPerMilli;
    m.animation_frame(t);
    ASSERT_EQ(m.retrace, pc::retrace_at_or_before(t - kStart)) << "frame " << i;
  }
  EXPECT_EQ(m.clock.anchor(), kStart);
  EXPECT_EQ(m.clock.reanchors(), 0);
  // Ten minutes of the page's clock are ten minutes of the machine's.
  EXPECT_NEAR(static_cast<double>(pc::retrace_start(m.retrace)), static_cast<double>(t - kStart),
              static_cast<double>(pc::kRetraceLength + pc::retrace_start(1)));
}

TEST(AnchorClock, AShortStallIsCaughtUpInTheNextFrame) {
  Machine m;
  std::int64_t t = kStart;
  for (int i = 0; i < 60; ++i) m.animation_frame(t += kFrameNs);
  t += 200 * pc::kNanosPerMilli;  // below the lag that re-anchors
  m.animation_frame(t);
  EXPECT_EQ(m.retrace, pc::retrace_at_or_before(t - kStart));
  EXPECT_EQ(m.clock.reanchors(), 0);
}

TEST(AnchorClock, ALongStallGoesOnFromWhereTheMachineStopped) {
  Machine m;
  std::int64_t t = kStart;
  for (int i = 0; i < 60; ++i) m.animation_frame(t += kFrameNs);
  const std::uint64_t before = m.retrace;
  t += 5 * pc::kNanosPerSecond;  // a hidden tab: no frames for five seconds
  m.animation_frame(t);
  EXPECT_EQ(m.clock.reanchors(), 1);
  // No rush through the missed five seconds: at most the lag's worth.
  EXPECT_LE(m.retrace, before + 1 + static_cast<std::uint64_t>(host::AnchorClock::kMaxLagNs / pc::retrace_start(1)));
  EXPECT_GE(m.retrace, before);
  // From there on, real time again, on the new anchor.
  for (int i = 0; i < 600; ++i) {
    m.animation_frame(t += kFrameNs);
    ASSERT_EQ(m.retrace, m.due(t)) << "frame " << i << " after the stall";
  }
  EXPECT_EQ(m.clock.reanchors(), 1);
}

TEST(AnchorClock, AWaitCutShortByAKeyEndsAtTheFramesTimeWithinTheWait) {
  host::AnchorClock clock(kStart);
  clock.frame(kStart + 10 * pc::kNanosPerMilli);
  EXPECT_FALSE(clock.reaches(0, 20 * pc::kNanosPerMilli));
  EXPECT_EQ(clock.cut(0, 20 * pc::kNanosPerMilli), 10 * pc::kNanosPerMilli);
  EXPECT_EQ(clock.cut(12 * pc::kNanosPerMilli, 20 * pc::kNanosPerMilli), 12 * pc::kNanosPerMilli);
  EXPECT_EQ(clock.cut(0, 5 * pc::kNanosPerMilli), 5 * pc::kNanosPerMilli);
  // A frame stamped earlier than the last one does not turn the clock back.
  clock.frame(kStart);
  EXPECT_EQ(clock.cut(0, 20 * pc::kNanosPerMilli), 10 * pc::kNanosPerMilli);
}

TEST(AnchorClock, AfterARunOnVirtualTimeTheMachineGoesOnFromWhereItIsInRealTime) {
  Machine m;
  std::int64_t t = kStart;
  m.animation_frame(t += kFrameNs);
  // The machine ran unseen up to retrace 600 (the page's start at a later
  // phase) within this one frame; from here the page's clock leads it.
  m.retrace = 600;
  m.clock.restart(t, pc::retrace_start(m.retrace));
  m.animation_frame(t);
  EXPECT_EQ(m.retrace, 600u) << "the machine raced on or went back";
  for (int i = 0; i < 600; ++i) {
    m.animation_frame(t += kFrameNs);
    ASSERT_EQ(m.retrace, m.due(t)) << "frame " << i << " after the restart";
  }
  EXPECT_GE(m.retrace, 600u + 690u);
  EXPECT_EQ(m.clock.reanchors(), 0);
}

}  // namespace
