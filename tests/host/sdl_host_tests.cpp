// The window host's hand-overs between threads: frames, keys, stops and the
// FM writes for the audio callback. No window is needed.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "host/sdl/sdl_host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace {

int g_wakes = 0;
void count_wake() { ++g_wakes; }

TEST(SdlHost, HandsOverOnlyTheNewestFrameOnceWithOneWakeUp) {
  g_wakes = 0;
  host::SdlHost h(count_wake);
  pc::DisplayState d;
  auto out = std::make_unique<pc::DisplayState>();
  for (std::uint64_t n = 1; n <= 3; ++n) {
    d.frame = n;
    h.present(d);
  }
  EXPECT_EQ(g_wakes, 1);
  ASSERT_TRUE(h.take_frame(out));
  EXPECT_EQ(out->frame, 3u);
  EXPECT_FALSE(h.take_frame(out));
  d.frame = 4;
  h.present(d);
  EXPECT_EQ(g_wakes, 2);
  ASSERT_TRUE(h.take_frame(out));
  EXPECT_EQ(out->frame, 4u);
}

TEST(SdlHost, HandsOverFramesBySwappingBuffers) {
  g_wakes = 0;
  host::SdlHost h(count_wake);
  pc::DisplayState d;
  auto out = std::make_unique<pc::DisplayState>();
  for (std::uint64_t n = 1; n <= 6; ++n) {
    d.frame = n;
    d.pixels.fill(static_cast<std::uint8_t>(n));
    h.present(d);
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
  host::SdlHost h(count_wake);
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
    m.advance_to(pc::retrace_start(n) + 1);  // retrace n, in real time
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
  host::SdlHost h;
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
  host::SdlHost h;
  pc::Machine m(h);
  h.queue_key(host::PcKey{host::PcKey::kCtrlBreak, 0, 0});
  h.poll_input(m);
  EXPECT_TRUE(m.console.break_noted);
  EXPECT_FALSE(pc::bios_key_available(m));
}

constexpr pc::MachineTime kHour = 3600 * pc::kNanosPerSecond;

TEST(SdlHost, AKeyEndsAWaitEarly) {
  host::SdlHost h;
  const pc::MachineTime start = h.wall_machine_time();
  auto reached = std::async(std::launch::async, [&] { return h.wait_until(start, start + kHour); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  h.queue_key(host::PcKey{host::PcKey::kKey, ' ', 0x39});
  ASSERT_EQ(reached.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const pc::MachineTime t = reached.get();
  EXPECT_GE(t, start);
  EXPECT_LT(t, start + kHour);
}

TEST(SdlHost, AStopEndsTheWaitAndLaterWaitsDoNotSleep) {
  host::SdlHost h;
  pc::Machine m(h);
  auto reached = std::async(std::launch::async, [&] { return h.wait_until(0, kHour); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  h.stop(m, 143);
  ASSERT_EQ(reached.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(reached.get(), kHour);  // time runs on at once for the exit procedures
  EXPECT_TRUE(m.stop_requested.load());
  EXPECT_EQ(m.stop_exit_code.load(), 143);
  auto next = std::async(std::launch::async, [&] { return h.wait_until(kHour, 2 * kHour); });
  ASSERT_EQ(next.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(next.get(), 2 * kHour);
}

TEST(SdlHost, AMachineFarBehindTheWallIsCarriedOnNotRaced) {
  host::SdlHost h;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The machine still at 0 after 300 ms: the host moves the clock's anchor,
  // so a wait of 30 ms from there really lasts about 30 ms of wall time.
  const pc::MachineTime reached = h.wait_until(0, 30 * pc::kNanosPerMilli);
  EXPECT_EQ(reached, 30 * pc::kNanosPerMilli);
  EXPECT_LT(h.wall_machine_time(), 200 * pc::kNanosPerMilli);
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
  host::SdlHost h;
  pc::Opl2 chip;
  h.enable_audio(chip);
  std::vector<std::int16_t> buffer(1024);
  h.fill_audio(buffer.data(), 1024);
  EXPECT_EQ(energy(buffer), 0);
  const pc::MachineTime now = h.wall_machine_time();
  for (const auto& [reg, value] : kTone) chip.write(now, reg, value);
  // A write an hour ahead stays queued (it would silence the tone).
  chip.write(now + kHour, 0xB0, 0x12);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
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
  host::SdlHost h;
  pc::Opl2 chip;
  const pc::MachineTime now = h.wall_machine_time();
  for (const auto& [reg, value] : kTone) chip.write(now, reg, value);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  std::vector<std::int16_t> buffer(1024, 1);
  h.fill_audio(buffer.data(), 1024);
  EXPECT_EQ(energy(buffer), 0);
  EXPECT_EQ(chip.queued_writes(), std::size(kTone)) << "the chip was not rendered";
}

// Sound enabled after the show wrote its instruments: they are not lost, the
// stretch before the first buffer is made unheard and the tone plays.
TEST(SdlHost, AudioEnabledLateHearsTheWritesMadeBefore) {
  host::SdlHost h;
  pc::Opl2 chip;
  for (const auto& [reg, value] : kTone) chip.write(h.wall_machine_time(), reg, value);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  h.enable_audio(chip);
  std::vector<std::int16_t> buffer(1024);
  h.fill_audio(buffer.data(), 1024);
  EXPECT_GT(energy(buffer), 0);
  EXPECT_EQ(chip.queued_writes(), 0u);
}

// The machine's clock re-anchored after a stall puts the wall clock's
// machine time well behind the sound made: silence until it catches up, the
// chip not rendered ahead of the machine meanwhile, the writes due by the
// wall clock's time taken.
TEST(SdlHost, AudioWaitsInSilenceWhenTheClockWentBack) {
  host::SdlHost h;
  pc::Opl2 chip;
  h.enable_audio(chip);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  std::vector<std::int16_t> buffer(1024);
  h.fill_audio(buffer.data(), 1024);  // lines up at 400 ms
  auto nothing = [](const std::int16_t*, std::size_t) {};
  const std::uint64_t made = chip.render_until(0, nothing);
  ASSERT_GT(made, static_cast<std::uint64_t>(pc::Opl2::kRate / 4));
  const pc::MachineTime reached = h.wait_until(0, pc::kNanosPerMilli);  // re-anchors the clock at 0
  ASSERT_EQ(reached, pc::kNanosPerMilli);
  ASSERT_LT(h.wall_machine_time(), 200 * pc::kNanosPerMilli);
  for (const auto& [reg, value] : kTone) chip.write(0, reg, value);
  chip.write(pc::from_seconds(1.0), 0xB0, 0x12);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  h.fill_audio(buffer.data(), 1024);
  EXPECT_EQ(energy(buffer), 0);
  EXPECT_EQ(chip.render_until(0, nothing), made) << "not rendered ahead";
  EXPECT_EQ(chip.queued_writes(), 1u) << "the writes due taken, the one to come kept";
}

}  // namespace
