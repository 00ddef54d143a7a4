// The window host when its sound device is lost while the show plays: the
// FM writes no callback will take are not kept.
#include <gtest/gtest.h>

#include <vector>

#include "host/sdl/sdl_host.h"

namespace {

TEST(AudioLoss, WritesAfterTheDeviceWentAreDroppedAndTheQueueEmptied) {
  host::SdlHost h;
  h.enable_audio(OplSynth::kRate);
  for (int i = 0; i < 100; ++i) h.opl_write(i * pc::kNanosPerMilli, 0xA0, static_cast<std::uint8_t>(i));
  EXPECT_EQ(h.queued_fm_writes(), 100u);

  h.disable_audio();
  EXPECT_EQ(h.queued_fm_writes(), 0u);
  for (int i = 0; i < 100; ++i) h.opl_write(i * pc::kNanosPerMilli, 0xA0, 1);
  EXPECT_EQ(h.queued_fm_writes(), 0u);
}

TEST(AudioLoss, ACallbackThatNeverComesDoesNotLetTheQueueGrowWithoutEnd) {
  host::SdlHost h;
  h.enable_audio(OplSynth::kRate);
  // Ten times the bound, as an hour of music would write.
  const std::size_t writes = 10 * host::SdlHost::kMaxQueuedWrites;
  std::size_t most = 0;
  for (std::size_t i = 0; i < writes; ++i) {
    h.opl_write(static_cast<pc::MachineTime>(i) * 1000, 0xB0, 0x20);
    if (i % 1024 == 0) most = std::max(most, h.queued_fm_writes());
  }
  most = std::max(most, h.queued_fm_writes());
  EXPECT_LE(most, host::SdlHost::kMaxQueuedWrites);
  EXPECT_EQ(h.queued_fm_writes(), 0u) << "taken as lost: nothing kept";
}

TEST(AudioLoss, AWorkingCallbackKeepsTheQueueShort) {
  host::SdlHost h;
  h.enable_audio(OplSynth::kRate);
  std::vector<std::int16_t> buffer(1024);
  // Writes stamped at the wall clock's machine time, drained by the callback
  // as a device would; the queue never nears its bound.
  for (int round = 0; round < 200; ++round) {
    const pc::MachineTime now = h.wall_machine_time();
    for (int i = 0; i < 20; ++i) h.opl_write(now, 0xA0, static_cast<std::uint8_t>(i));
    h.fill_audio(buffer.data(), static_cast<int>(buffer.size()));
    h.fill_audio(buffer.data(), static_cast<int>(buffer.size()));
  }
  EXPECT_LT(h.queued_fm_writes(), 1000u);
  h.opl_write(h.wall_machine_time(), 0xA0, 1);
  EXPECT_GT(h.queued_fm_writes(), 0u) << "sound is still on";
}

}  // namespace
