// The window host's hand-overs between threads (frames, keys, stops and
// the FM chip's sound for the audio callback) and its timekeeping, on a fake
// clock: nothing sleeps. No window is needed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "host/sdl/sdl_host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace {

int g_wakes = 0;
void count_wake() { ++g_wakes; }

// A retrace as the machine hands it over: into the host's own buffer.
void present(host::SdlHost& h, const pc::DisplayState& d) {
  *h.frame_buffer() = d;
  h.present_filled();
}

TEST(SdlHost, HandsOverOnlyTheNewestFrameOnceWithOneWakeUp) {
  g_wakes = 0;
  FakeClock clock;
  host::SdlHost h(clock, count_wake);
  pc::DisplayState d;
  auto out = std::make_unique<pc::DisplayState>();
  for (std::uint64_t n = 1; n <= 3; ++n) {
    d.frame = n;
    present(h, d);
  }
  EXPECT_EQ(g_wakes, 1);
  ASSERT_TRUE(h.take_frame(out));
  EXPECT_EQ(out->frame, 3u);
  EXPECT_FALSE(h.take_frame(out));
  d.frame = 4;
  present(h, d);
  EXPECT_EQ(g_wakes, 2);
  ASSERT_TRUE(h.take_frame(out));
  EXPECT_EQ(out->frame, 4u);
}

TEST(SdlHost, HandsOverFramesBySwappingBuffers) {
  g_wakes = 0;
  FakeClock clock;
  host::SdlHost h(clock, count_wake);
  pc::DisplayState d;
  auto out = std::make_unique<pc::DisplayState>();
  for (std::uint64_t n = 1; n <= 6; ++n) {
    d.frame = n;
    d.pixels.fill(static_cast<std::uint8_t>(n));
    present(h, d);
    if (n % 3 == 1) continue;  // a frame replaced before it was taken
    ASSERT_TRUE(h.take_frame(out));
    EXPECT_EQ(out->frame, n);
    EXPECT_EQ(out->pixels[12345], static_cast<std::uint8_t>(n));
    EXPECT_FALSE(h.take_frame(out));
    // What comes back to the host must not leak into the next frame.
    out->frame = 99;
    out->pixels.fill(0xEE);
  }
  EXPECT_EQ(g_wakes, 4);
}

// The machine fills the show thread's own buffer at each retrace and hands
// it over by swapping: every field is the machine's display of that moment,
// with nothing left over from the frame the buffer held before.
TEST(SdlHost, FramesFilledInTheHostsBufferAreTheMachinesDisplayWhole) {
  g_wakes = 0;
  FakeClock clock;
  host::SdlHost h(clock, count_wake);
  pc::Machine m(h);
  auto& mem = *m.memory;
  auto out = std::make_unique<pc::DisplayState>();
  for (std::uint64_t n = 1; n <= 3; ++n) {
    mem[0x449] = n == 2 ? 3 : 0x13;  // the BIOS's video mode
    m.vga.crtc[8] = static_cast<std::uint8_t>(n);
    m.vga.crtc[0x0A] = static_cast<std::uint8_t>(0x20 * (n % 2));
    m.vga.crtc[0x0F] = static_cast<std::uint8_t>(81 * n);  // the cursor's place
    m.vga.dac[3 * n] = static_cast<std::uint8_t>(10 + n);
    for (std::uint32_t i = 0; i < 64000; i += 997) mem[0xA0000 + i] = static_cast<std::uint8_t>(n * 7 + i);
    for (std::uint32_t i = 0; i < 8192; i += 331) mem[0xB8000 + i] = static_cast<std::uint8_t>(n * 5 + i);
    const pc::DisplayState want = m.snapshot_display();
    m.advance_to(pc::retrace_start(n) + 1);  // retrace n, on the clock
    ASSERT_TRUE(h.take_frame(out)) << "retrace " << n;
    EXPECT_EQ(out->frame, n);
    EXPECT_EQ(out->mode, want.mode);
    EXPECT_EQ(out->preset_row_scan, want.preset_row_scan);
    EXPECT_EQ(out->cursor_start, want.cursor_start);
    EXPECT_EQ(out->cursor_column, want.cursor_column);
    EXPECT_EQ(out->cursor_row, want.cursor_row);
    EXPECT_TRUE(out->dac == want.dac) << "retrace " << n;
    EXPECT_TRUE(out->pixels == want.pixels) << "retrace " << n;
    EXPECT_TRUE(out->text == want.text) << "retrace " << n;
    out->pixels.fill(0xEE);  // the buffer handed back is the next one filled
    out->text.fill(0xEE);
  }
  EXPECT_EQ(g_wakes, 3);
}

TEST(SdlHost, QueuedKeysReachTheBiosBufferInOrder) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Machine m(h);
  h.queue_key(host::PcKey{host::PcKey::kKey, 'x', 0x2D});
  h.queue_key(host::PcKey{host::PcKey::kKey, 0, 0x48});
  h.queue_key(host::PcKey{});  // nothing
  h.poll_input(m);
  std::uint8_t ch = 0, sc = 0;
  ASSERT_TRUE(pc::bios_take_key(m, ch, sc));
  EXPECT_EQ(ch, 'x');
  EXPECT_EQ(sc, 0x2D);
  ASSERT_TRUE(pc::bios_take_key(m, ch, sc));
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(sc, 0x48);
  EXPECT_FALSE(pc::bios_take_key(m, ch, sc));
  EXPECT_FALSE(m.console.break_noted);
}

TEST(SdlHost, CtrlBreakIsNoted) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Machine m(h);
  h.queue_key(host::PcKey{host::PcKey::kCtrlBreak, 0, 0});
  h.poll_input(m);
  EXPECT_TRUE(m.console.break_noted);
  EXPECT_FALSE(pc::bios_key_available(m));
}

constexpr pc::MachineTime kHour = 3600 * pc::kNanosPerSecond;

TEST(SdlHost, AKeyEndsAWaitEarly) {
  FakeClock clock;
  clock.hold_sleepers(true);
  host::SdlHost h(clock);
  const pc::MachineTime start = h.wall_machine_time();
  auto reached = std::async(std::launch::async, [&] { return h.wait_until(start, start + kHour); });
  clock.wait_for_sleeper();
  clock.advance(20 * pc::kNanosPerMilli);
  h.queue_key(host::PcKey{host::PcKey::kKey, ' ', 0x39});
  ASSERT_EQ(reached.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const pc::MachineTime t = reached.get();
  EXPECT_GE(t, start);
  EXPECT_LT(t, start + kHour);
  EXPECT_EQ(t, start + 20 * pc::kNanosPerMilli) << "the time the clock reached as the key came";
}

TEST(SdlHost, AStopEndsTheWaitAndLaterWaitsDoNotSleep) {
  FakeClock clock;
  clock.hold_sleepers(true);
  host::SdlHost h(clock);
  pc::Machine m(h);
  auto reached = std::async(std::launch::async, [&] { return h.wait_until(0, kHour); });
  clock.wait_for_sleeper();
  h.stop(m, 143);
  ASSERT_EQ(reached.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(reached.get(), kHour);  // time runs on at once for the exit procedures
  EXPECT_TRUE(m.stop_requested.load());
  EXPECT_EQ(m.stop_exit_code.load(), 143);
  const std::size_t slept = clock.sleeps().size();
  auto next = std::async(std::launch::async, [&] { return h.wait_until(kHour, 2 * kHour); });
  ASSERT_EQ(next.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(next.get(), 2 * kHour);
  EXPECT_EQ(clock.sleeps().size(), slept);
}

TEST(SdlHost, AMachineFarBehindTheWallIsCarriedOnNotRaced) {
  FakeClock clock;
  host::SdlHost h(clock);
  clock.advance(300 * pc::kNanosPerMilli);
  // The machine still at 0 after 300 ms: the host moves the clock's anchor,
  // so a wait of 30 ms from there really lasts 30 ms on the clock.
  const pc::MachineTime reached = h.wait_until(0, 30 * pc::kNanosPerMilli);
  EXPECT_EQ(reached, 30 * pc::kNanosPerMilli);
  EXPECT_LT(h.wall_machine_time(), 200 * pc::kNanosPerMilli);
  EXPECT_EQ(clock.sleeps(), std::vector<std::int64_t>{FakeClock::kStart + 330 * pc::kNanosPerMilli});
  EXPECT_NE(h.pacing().report().find("reanchors 1\n"), std::string::npos) << h.pacing().report();
}

// The figure `name` of the pacing report; -1 when it has none.
std::int64_t figure(const host::SdlHost& h, const std::string& name) {
  const std::string report = const_cast<host::SdlHost&>(h).pacing().report();
  const std::size_t at = report.find(name + " ");
  if (at == std::string::npos || (at > 0 && report[at - 1] != '\n')) return -1;
  return std::stoll(report.substr(at + name.size() + 1));
}

// Which waits sleep: none that ends within 0.2 ms, none that ends before
// the next retrace while the machine is less than 15 ms ahead of the clock;
// every other one, to the target's time on the clock.
TEST(SdlHostPacing, SleepsOnlyForWaitsThatEndPastTheNextRetraceOrFarAhead) {
  struct Case {
    const char* what;
    pc::MachineTime clock_at;  // the machine time the clock stands for
    pc::MachineTime now, target;
    bool sleeps;
  };
  const pc::MachineTime r1 = pc::retrace_start(1), r3 = pc::retrace_start(3);
  ASSERT_LT(r3, pc::tick_time(1));
  ASSERT_LT(pc::tick_time(1), pc::retrace_start(4));
  for (const Case& c : {
           Case{"0.15 ms", 0, 0, 150'000, false},
           Case{"the 64 us of a retrace", r1, r1, r1 + pc::kRetraceLength, false},
           Case{"a timer tick before the next retrace", r3, r3, pc::tick_time(1), false},
           Case{"the next retrace", 0, 0, r1, true},
           Case{"the next retrace, 0.2 ms ahead", r1 - 200'000, r1 - 200'000, r1, true},
           Case{"a timer tick before the next retrace, 15 ms ahead", r3 - 3 * pc::kNanosPerMilli, r3,
                pc::tick_time(1), true},
           Case{"within a retrace, 16 ms ahead", 0, r1 + pc::kNanosPerMilli, r1 + 2 * pc::kNanosPerMilli, true},
       }) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(c.now, c.target);
    FakeClock clock;
    host::SdlHost h(clock);
    clock.advance(c.clock_at);
    EXPECT_EQ(h.wait_until(c.now, c.target), c.target);
    const std::vector<std::int64_t> slept = clock.sleeps();
    if (c.sleeps) {
      EXPECT_EQ(slept, std::vector<std::int64_t>{FakeClock::kStart + c.target});
    } else {
      EXPECT_TRUE(slept.empty());
    }
    EXPECT_EQ(h.wall_machine_time(), c.sleeps ? c.target : c.clock_at);
    EXPECT_EQ(figure(h, "reanchors"), 0);
  }
}

// The sleeps from index `from` on: each to anchor + the due time of the
// retraces first, first + 1, ... up to the one at or before `until`.
void expect_sleeps_to_retraces(FakeClock& clock, std::size_t from, std::int64_t anchor, std::uint64_t first,
                               pc::MachineTime until) {
  std::vector<std::int64_t> due;
  for (std::uint64_t n = first; pc::retrace_start(n) <= until; ++n) due.push_back(anchor + pc::retrace_start(n));
  const std::vector<std::int64_t> slept = clock.sleeps();
  ASSERT_GE(slept.size(), from);
  EXPECT_EQ(std::vector<std::int64_t>(slept.begin() + static_cast<std::ptrdiff_t>(from), slept.end()), due);
}

// The machine run for a second and a half: one sleep a retrace, each to
// that retrace's due time, every retrace on time in the report; a lag of
// 100 ms is made up by handing the retraces due in it over at once, late,
// the clock's anchor kept; a stall of a second moves the anchor, so that
// nothing is late after it.
TEST(SdlHostPacing, OneSleepARetraceOnTimeAndALagMadeUpOrAStallCarriedOn) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Machine m(h);
  pc::MachineScope scope(m);
  h.restart_clock();
  const pc::MachineTime half = pc::from_seconds(0.5);
  m.advance_to(half);
  // Retrace 0 is due as the clock starts; a wait that ends between
  // retraces (the last, to half) is not slept.
  expect_sleeps_to_retraces(clock, 0, FakeClock::kStart, 1, half);
  const std::int64_t on_time = static_cast<std::int64_t>(pc::retrace_at_or_before(half) + 1);
  EXPECT_EQ(figure(h, "retraces"), on_time);
  EXPECT_EQ(figure(h, "late_retraces"), 0);
  EXPECT_EQ(figure(h, "worst_lateness_us"), 0);
  EXPECT_EQ(figure(h, "missing_retraces"), 0);

  // 100 ms behind: each retrace due by the clock's time comes at once.
  clock.advance(100 * pc::kNanosPerMilli);
  const pc::MachineTime lagged = h.wall_machine_time();
  const std::size_t slept = clock.sleeps().size();
  const pc::MachineTime one = pc::from_seconds(1.0);
  m.advance_to(one);
  EXPECT_EQ(figure(h, "reanchors"), 0);
  std::uint64_t n = pc::retrace_at_or_before(half) + 1;
  std::int64_t late = 0;
  const std::int64_t worst = lagged - pc::retrace_start(n);
  for (; pc::retrace_start(n) <= lagged; ++n) late += lagged - pc::retrace_start(n) > host::PacingMonitor::kLateNs;
  ASSERT_GT(late, 4);
  EXPECT_EQ(figure(h, "late_retraces"), late);
  EXPECT_EQ(figure(h, "worst_lateness_us"), worst / 1000);
  // Then the clock paces the machine again from where it stood.
  expect_sleeps_to_retraces(clock, slept, FakeClock::kStart, n, one);

  // A second's stall: the anchor moves to carry on from the machine's time.
  clock.advance(pc::kNanosPerSecond);
  const std::int64_t anchor = clock.now_ns() - m.now;
  const std::size_t slept_before_stall = clock.sleeps().size();
  const pc::MachineTime end = pc::from_seconds(1.5);
  m.advance_to(end);
  EXPECT_EQ(figure(h, "reanchors"), 1);
  EXPECT_EQ(figure(h, "late_retraces"), late);
  EXPECT_EQ(figure(h, "worst_lateness_us"), worst / 1000);
  EXPECT_EQ(figure(h, "missing_retraces"), 0);
  EXPECT_EQ(figure(h, "retraces"), static_cast<std::int64_t>(pc::retrace_at_or_before(end) + 1));
  expect_sleeps_to_retraces(clock, slept_before_stall, anchor, pc::retrace_at_or_before(one) + 1, end);
}

// The window's work rides on the show's sleeps: it runs once before each
// wait that sleeps, never for one that does not, and the time it takes
// comes off the sleep, so that every retrace is still on time; each time
// it finds the frame of the retrace just handed over, none replaced.
TEST(SdlHostBeforeSleep, RunsOnceASleepAndItsTimeComesOffTheSleep) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Machine m(h);
  pc::MachineScope scope(m);
  std::vector<std::uint64_t> taken;
  std::size_t calls = 0, sleeps_at_calls = 0;
  auto frame = std::make_unique<pc::DisplayState>();
  h.set_before_sleep([&] {
    ++calls;
    sleeps_at_calls += clock.sleeps().size() + 1 == calls;
    if (h.take_frame(frame)) taken.push_back(frame->frame);
    clock.advance(3 * pc::kNanosPerMilli);  // a slow drawing
  });
  h.restart_clock();
  const pc::MachineTime half = pc::from_seconds(0.5);
  m.advance_to(half);
  expect_sleeps_to_retraces(clock, 0, FakeClock::kStart, 1, half);
  EXPECT_EQ(calls, clock.sleeps().size());
  EXPECT_EQ(sleeps_at_calls, calls) << "once before each sleep, not after it";
  std::vector<std::uint64_t> each;
  for (std::uint64_t n = 0; n < taken.size(); ++n) each.push_back(n);
  EXPECT_EQ(taken, each);
  EXPECT_EQ(taken.size(), calls);
  EXPECT_EQ(figure(h, "late_retraces"), 0);
  EXPECT_EQ(figure(h, "frames_replaced_before_drawn"), 0);
}

// What the window's work brings ends the wait it ran for: a key, at the
// clock's time after the work, for the machine to look at; a close (a
// stop), at once and for every wait after it, which neither sleeps nor
// runs the work again; work that ran past the wait's end, without a sleep.
TEST(SdlHostBeforeSleep, KeysAStopOrItsOwnTimeEndTheWaitWithoutASleep) {
  enum Brings { kNothing, kKey, kStop, kPastTheEnd };
  struct Case {
    const char* what;
    Brings brings;
    bool sleeps;
    pc::MachineTime reached;  // from a wait from 0 to the first retrace
  };
  const pc::MachineTime r1 = pc::retrace_start(1);
  for (const Case& c : {
           Case{"nothing", kNothing, true, r1},
           Case{"a key", kKey, false, 2 * pc::kNanosPerMilli},
           Case{"a close", kStop, false, r1},
           Case{"work past the wait's end", kPastTheEnd, false, r1},
       }) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    host::SdlHost h(clock);
    pc::Machine m(h);
    int calls = 0;
    h.set_before_sleep([&] {
      ++calls;
      clock.advance(c.brings == kPastTheEnd ? r1 + pc::kNanosPerMilli : 2 * pc::kNanosPerMilli);
      if (c.brings == kKey) h.queue_key(host::PcKey{host::PcKey::kKey, ' ', 0x39});
      if (c.brings == kStop) h.stop(m, 0);
    });
    EXPECT_EQ(h.wait_until(0, r1), c.reached);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(clock.sleeps().size(), c.sleeps ? 1u : 0u);
    h.poll_input(m);
    EXPECT_EQ(pc::bios_key_available(m), c.brings == kKey);
    if (c.brings == kStop) {
      EXPECT_TRUE(m.stop_requested.load());
      EXPECT_EQ(h.wait_until(r1, pc::retrace_start(2)), pc::retrace_start(2));
      EXPECT_EQ(calls, 1);
      EXPECT_TRUE(clock.sleeps().empty());
    }
  }
}

// Sound buffers asked for on the clock: an ask more than one and a half
// buffers after the one before is an underrun, and the worst gap is kept.
TEST(SdlHostPacing, AudioAsksTooFarApartAreUnderruns) {
  FakeClock clock;
  host::SdlHost h(clock);
  std::vector<std::int16_t> buffer(1024);  // 20.6 ms at the chip's rate
  for (std::int64_t gap_ms : {0, 20, 21, 20, 30, 40, 20, 75, 19}) {
    clock.advance(gap_ms * pc::kNanosPerMilli);
    h.fill_audio(buffer.data(), static_cast<int>(buffer.size()));
  }
  EXPECT_EQ(figure(h, "audio_buffers"), 9);
  EXPECT_EQ(figure(h, "audio_underruns"), 2);
  EXPECT_EQ(figure(h, "worst_audio_gap_us"), 75'000);
}

std::int64_t energy(const std::vector<std::int16_t>& v) {
  std::int64_t e = 0;
  for (std::int16_t s : v) e += static_cast<std::int64_t>(s) * s;
  return e;
}

const std::pair<std::uint8_t, std::uint8_t> kTone[] = {{0x20, 0x01}, {0x23, 0x01}, {0x40, 0x3F}, {0x43, 0x00},
                                                       {0x60, 0xF0}, {0x63, 0xF0}, {0x80, 0x00}, {0x83, 0x00},
                                                       {0xC0, 0x01}, {0xA0, 0x44}, {0xB0, 0x32}};

TEST(SdlHost, AudioCallbackAppliesTheWritesThatAreDue) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Opl2 chip;
  h.enable_audio(chip);
  std::vector<std::int16_t> buffer(1024);
  h.fill_audio(buffer.data(), 1024);
  EXPECT_EQ(energy(buffer), 0);
  const pc::MachineTime now = h.wall_machine_time();
  for (const auto& [reg, value] : kTone) chip.write(now, reg, value);
  // A write an hour ahead stays queued (it would silence the tone).
  chip.write(now + kHour, 0xB0, 0x12);
  clock.advance(30 * pc::kNanosPerMilli);
  std::int64_t total = 0;
  for (int i = 0; i < 4; ++i) {
    h.fill_audio(buffer.data(), 1024);
    total += energy(buffer);
  }
  EXPECT_GT(total, 0);
  h.fill_audio(buffer.data(), 1024);
  EXPECT_GT(energy(buffer), 0) << "the key off an hour ahead was applied early";
  EXPECT_EQ(chip.queued_writes(), 1u);
}

TEST(SdlHost, WithoutAudioTheCallbackGivesSilenceAndRendersNothing) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Opl2 chip;
  const pc::MachineTime now = h.wall_machine_time();
  for (const auto& [reg, value] : kTone) chip.write(now, reg, value);
  clock.advance(30 * pc::kNanosPerMilli);
  std::vector<std::int16_t> buffer(1024, 1);
  h.fill_audio(buffer.data(), 1024);
  EXPECT_EQ(energy(buffer), 0);
  EXPECT_EQ(chip.queued_writes(), std::size(kTone)) << "the chip was not rendered";
}

// The machine keeping pace with the clock from machine time `from` to `to`,
// one wait every 10 ms.
void keep_pace(FakeClock& clock, host::SdlHost& h, pc::MachineTime from, pc::MachineTime to) {
  for (pc::MachineTime t = from + 10 * pc::kNanosPerMilli; t <= to; t += 10 * pc::kNanosPerMilli) {
    clock.advance(10 * pc::kNanosPerMilli);
    h.wait_until(t, t);
  }
}

// Sound enabled after the show wrote its instruments: they are not lost, the
// stretch before the first buffer is made unheard and the tone plays.
TEST(SdlHost, AudioEnabledLateHearsTheWritesMadeBefore) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Opl2 chip;
  for (const auto& [reg, value] : kTone) chip.write(h.wall_machine_time(), reg, value);
  keep_pace(clock, h, 0, 300 * pc::kNanosPerMilli);
  h.enable_audio(chip);
  std::vector<std::int16_t> buffer(1024);
  h.fill_audio(buffer.data(), 1024);
  EXPECT_GT(energy(buffer), 0);
  EXPECT_EQ(chip.queued_writes(), 0u);
  auto nothing = [](const std::int16_t*, std::size_t) {};
  EXPECT_EQ(chip.render_until(0, nothing), pc::Opl2::sample_at(300 * pc::kNanosPerMilli))
      << "the buffer ends at the clock's machine time";
}

// The process stopped for an hour: the clock ran on, the machine did not.
// The callback that comes first does not make the hour unheard (an hour of
// emulation); once the machine has re-anchored, the sound goes on.
TEST(SdlHost, AudioAfterAStoppedProcessGoesOnWithoutMakingTheStoppedTime) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Opl2 chip;
  h.enable_audio(chip);
  for (const auto& [reg, value] : kTone) chip.write(0, reg, value);
  keep_pace(clock, h, 0, 100 * pc::kNanosPerMilli);
  std::vector<std::int16_t> buffer(1024);
  h.fill_audio(buffer.data(), 1024);
  auto nothing = [](const std::int16_t*, std::size_t) {};
  const std::uint64_t made = chip.render_until(0, nothing);
  clock.advance(3600 * pc::kNanosPerSecond);
  h.fill_audio(buffer.data(), 1024);
  EXPECT_EQ(chip.render_until(0, nothing), made + 1024) << "one buffer, not the hour";
  EXPECT_GT(energy(buffer), 0);
  h.wait_until(100 * pc::kNanosPerMilli, 110 * pc::kNanosPerMilli);  // re-anchors
  keep_pace(clock, h, 110 * pc::kNanosPerMilli, 200 * pc::kNanosPerMilli);
  std::int64_t heard = 0;
  for (int i = 0; i < 3; ++i) {
    h.fill_audio(buffer.data(), 1024);
    heard += energy(buffer);
  }
  EXPECT_GT(heard, 0);
  EXPECT_EQ(chip.render_until(0, nothing), made + 4 * 1024);
}

// A device that asked for buffers faster than the clock ran: the sound got
// ahead of it by more than the slack. Silence for what it is ahead by, the
// last of it in part of a buffer, and then every buffer ends at the clock's
// machine time to the sample again.
TEST(SdlHost, AudioAheadOfTheClockLinesUpAgainToTheSample) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Opl2 chip;
  h.enable_audio(chip);
  for (const auto& [reg, value] : kTone) chip.write(0, reg, value);
  keep_pace(clock, h, 0, 200 * pc::kNanosPerMilli);
  std::vector<std::int16_t> buffer(1024);
  h.fill_audio(buffer.data(), 1024);
  for (int i = 0; i < 7; ++i) h.fill_audio(buffer.data(), 1000);  // with no time passing
  auto nothing = [](const std::int16_t*, std::size_t) {};
  const pc::MachineTime per_buffer = 1024 * pc::kNanosPerSecond / pc::Opl2::kRate;
  pc::MachineTime t = 200 * pc::kNanosPerMilli;
  bool part_silent = false;
  for (int i = 0; i < 10; ++i) {
    clock.advance(per_buffer + 3'000);
    t += per_buffer + 3'000;
    h.wait_until(t, t);
    h.fill_audio(buffer.data(), 1024);
    if (buffer.front() == 0 && energy(buffer) > 0) part_silent = true;
  }
  EXPECT_TRUE(part_silent) << "the last of the silence in part of a buffer";
  // The clock's steps are a few microseconds longer than a buffer's.
  EXPECT_NEAR(static_cast<double>(chip.render_until(0, nothing)),
              static_cast<double>(pc::Opl2::sample_at(h.wall_machine_time())), 1.0);
  EXPECT_GT(energy(buffer), 0);
}

// The machine stalled while the callbacks went on: they made sound ahead
// of it. Once it re-anchors its clock, the sound is that far ahead of the
// clock's machine time: silence for as long, the chip not rendered ahead
// meanwhile (the writes due by the clock's time still taken), then sound
// lined up with the clock again to the sample.
TEST(SdlHost, AudioWaitsInSilenceWhenTheClockWentBack) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Opl2 chip;
  h.enable_audio(chip);
  keep_pace(clock, h, 0, 400 * pc::kNanosPerMilli);
  std::vector<std::int16_t> buffer(1024);
  for (int i = 0; i < 20; ++i) {  // the stall: 400 ms of callbacks
    clock.advance(20 * pc::kNanosPerMilli);
    h.fill_audio(buffer.data(), 1024);
  }
  auto nothing = [](const std::int16_t*, std::size_t) {};
  const std::uint64_t made = chip.render_until(0, nothing);
  ASSERT_GT(made, pc::Opl2::sample_at(700 * pc::kNanosPerMilli));
  const pc::MachineTime reached = h.wait_until(400 * pc::kNanosPerMilli, 401 * pc::kNanosPerMilli);  // re-anchors
  ASSERT_EQ(reached, 401 * pc::kNanosPerMilli);
  ASSERT_LT(h.wall_machine_time(), 410 * pc::kNanosPerMilli);
  for (const auto& [reg, value] : kTone) chip.write(401 * pc::kNanosPerMilli, reg, value);
  chip.write(pc::from_seconds(2.0), 0xB0, 0x12);
  keep_pace(clock, h, 401 * pc::kNanosPerMilli, 421 * pc::kNanosPerMilli);
  h.fill_audio(buffer.data(), 1024);
  EXPECT_EQ(energy(buffer), 0);
  EXPECT_EQ(chip.render_until(0, nothing), made) << "not rendered ahead";
  EXPECT_EQ(chip.queued_writes(), 1u) << "the writes due taken, the one to come kept";
  // The clock catches up with the sound made: sound again, lined up.
  keep_pace(clock, h, 421 * pc::kNanosPerMilli, 1001 * pc::kNanosPerMilli);
  h.fill_audio(buffer.data(), 1024);
  EXPECT_GT(energy(buffer), 0);
  EXPECT_EQ(chip.render_until(0, nothing), pc::Opl2::sample_at(h.wall_machine_time()))
      << "the buffer ends at the clock's machine time";
}

// The audio callback times the FM emulator on its own thread's processor
// clock: nothing without sound, a total that grows with what is rendered,
// and marks on the wall clock for a script to split a run by.
TEST(SdlHostPacing, TheEmulatorsProcessorTimeIsReportedApart) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Opl2 chip;
  std::vector<std::int16_t> buffer(2048);
  clock.advance(50 * pc::kNanosPerMilli);
  h.fill_audio(buffer.data(), 2048);
  EXPECT_EQ(figure(h, "fm_cpu_ns"), 0) << "no sound device: no emulator";
  EXPECT_EQ(h.pacing().report().find("fm_cpu_at "), std::string::npos);
  h.enable_audio(chip);
  for (const auto& [reg, value] : kTone) chip.write(h.wall_machine_time(), reg, value);
  const std::int64_t before = host::PacingMonitor::wall_ns();
  std::int64_t last = 0;
  for (int i = 0; i < 20; ++i) {
    clock.advance(41 * pc::kNanosPerMilli);
    h.fill_audio(buffer.data(), 2048);
    const std::int64_t total = figure(h, "fm_cpu_ns");
    EXPECT_GT(total, last) << "buffer " << i;
    last = total;
  }
  const std::string report = h.pacing().report();
  const std::size_t at = report.find("fm_cpu_at ");
  ASSERT_NE(at, std::string::npos) << report;
  long long wall = 0, cpu = 0;
  ASSERT_EQ(std::sscanf(report.c_str() + at, "fm_cpu_at %lld %lld", &wall, &cpu), 2);
  EXPECT_GE(wall, before);
  EXPECT_LE(wall, host::PacingMonitor::wall_ns());
  EXPECT_GT(cpu, 0);
  EXPECT_LE(cpu, last);
}

}  // namespace
