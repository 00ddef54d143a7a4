// The window host when its sound device is lost while the show plays: the
// FM writes no callback will take are not kept for long. The host runs on a
// fake clock, moved as a device's callbacks would move it.
#include <gtest/gtest.h>

#include <vector>

#include "fake_clock.h"
#include "host/sdl/sdl_host.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace {

// The show's writes through the machine's ports at the wall clock's time.
void play_writes(pc::Machine& m, host::SdlHost& h, int n) {
  pc::MachineScope scope(m);
  m.now = h.wall_machine_time();
  for (int i = 0; i < n; ++i) {
    pc::port_write(0x388, 0xA0);
    pc::port_write(0x389, static_cast<std::uint8_t>(i));
  }
}

TEST(AudioLoss, AfterTheDeviceWentTheCallbackRendersNothingAndWritesAreSoonDropped) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Machine m(h);
  h.enable_audio(m.opl2);
  std::vector<std::int16_t> buffer(1024);
  play_writes(m, h, 100);
  h.fill_audio(buffer.data(), static_cast<int>(buffer.size()));
  h.disable_audio();
  play_writes(m, h, 100);
  // A callback still under way once more gives silence and takes nothing.
  h.fill_audio(buffer.data(), static_cast<int>(buffer.size()));
  EXPECT_EQ(m.opl2.queued_writes(), 100u);
  // Ten times the bound, as an hour of music would write.
  std::size_t most = 0;
  for (int round = 0; round < 10 * static_cast<int>(pc::Opl2::kMaxQueuedWrites) / 1000; ++round) {
    play_writes(m, h, 1000);
    most = std::max(most, m.opl2.queued_writes());
  }
  EXPECT_LE(most, pc::Opl2::kMaxQueuedWrites);
  EXPECT_EQ(m.opl2.queued_writes(), 0u) << "taken as lost: nothing kept";
}

TEST(AudioLoss, ACallbackThatNeverComesDoesNotLetTheQueueGrowWithoutEnd) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Machine m(h);
  h.enable_audio(m.opl2);
  std::size_t most = 0;
  for (int round = 0; round < 10 * static_cast<int>(pc::Opl2::kMaxQueuedWrites) / 1000; ++round) {
    play_writes(m, h, 1000);
    most = std::max(most, m.opl2.queued_writes());
  }
  EXPECT_LE(most, pc::Opl2::kMaxQueuedWrites);
  EXPECT_EQ(m.opl2.queued_writes(), 0u) << "taken as lost: nothing kept";
}

TEST(AudioLoss, AWorkingCallbackKeepsTheQueueShort) {
  FakeClock clock;
  host::SdlHost h(clock);
  pc::Machine m(h);
  h.enable_audio(m.opl2);
  std::vector<std::int16_t> buffer(1024);
  // Writes stamped at the wall clock's machine time, drained by the callback
  // as a device would; the queue never nears its bound.
  const std::int64_t buffer_ns = static_cast<std::int64_t>(buffer.size()) * pc::kNanosPerSecond / pc::Opl2::kRate;
  for (int round = 0; round < 200; ++round) {
    play_writes(m, h, 20);
    clock.advance(buffer_ns);
    h.fill_audio(buffer.data(), static_cast<int>(buffer.size()));
    clock.advance(buffer_ns);
    h.fill_audio(buffer.data(), static_cast<int>(buffer.size()));
  }
  EXPECT_LT(m.opl2.queued_writes(), 1000u);
  play_writes(m, h, 1);
  EXPECT_GT(m.opl2.queued_writes(), 0u) << "sound is still on";
}

}  // namespace
