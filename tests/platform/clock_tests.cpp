// The machine's clock: the retrace seen through port 3DAh, the retraces
// presented to the host, the video BIOS's mode set.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/ports.h"
#include "scripted_host.h"

namespace {

// The show's wait: while bit 3 is set, then until it is set.
void wait_retrace() {
  while (pc::port_read(0x3DA) & 8) {
  }
  while (!(pc::port_read(0x3DA) & 8)) {
  }
}

struct ClockTest : ::testing::Test {
  RecordingHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
};

TEST_F(ClockTest, RetraceWaitReturnsAtTheStartOfEachRefreshOncePerRefresh) {
  m.advance_to(pc::from_seconds(0.003));  // mid-frame
  for (std::uint64_t n = 1; n <= 200; ++n) {
    wait_retrace();
    ASSERT_EQ(m.now, pc::retrace_start(n)) << n;
  }
}

TEST_F(ClockTest, RetraceWaitCalledDuringARetraceWaitsForTheNextOne) {
  m.advance_to(pc::retrace_start(5) + pc::kRetraceLength / 2);
  ASSERT_TRUE(pc::port_read(0x3DA) & 8);
  wait_retrace();
  EXPECT_EQ(m.now, pc::retrace_start(6));
}

TEST_F(ClockTest, RefreshIsSeventyPointZeroEightSixHertz) {
  EXPECT_NEAR(1e9 / static_cast<double>(pc::retrace_start(1)), 70.086, 0.001);
  EXPECT_NEAR(pc::to_seconds(pc::retrace_start(70086)), 1000.0, 0.01);
}

TEST_F(ClockTest, EveryRetraceIsPresentedOnceInOrderWithItsFrameNumber) {
  host.keep_frames = true;
  m.advance_to(pc::from_seconds(1));
  ASSERT_EQ(host.frames.size(), 71u);  // retraces 0..70 start within the first second
  for (std::size_t i = 0; i < host.frames.size(); ++i) {
    EXPECT_EQ(host.frames[i].display.frame, i);
    EXPECT_EQ(host.frames[i].at, pc::retrace_start(i));
  }
}

TEST_F(ClockTest, ModeSetClearsMemoryResetsTheCrtcAndLoadsTheDefaultPalette) {
  pc::port_write(0x3D4, 8);
  pc::port_write(0x3D5, 7);
  *pc::real_memory(0xA000, 1234) = 99;
  pc::bios_set_video_mode(0x13);
  EXPECT_EQ(m.vga.crtc[8], 0);
  EXPECT_EQ(*pc::real_memory(0xA000, 1234), 0);
  EXPECT_EQ(m.vga.dac[0] + m.vga.dac[1] + m.vga.dac[2], 0);  // entry 0 black
  EXPECT_EQ(m.vga.dac[15 * 3], 63);                          // entry 15 white
  EXPECT_EQ(m.snapshot_display().mode, 0x13);
  pc::bios_set_video_mode(3);
  EXPECT_EQ(*pc::real_memory(0xB800, 0), ' ');
  EXPECT_EQ(*pc::real_memory(0xB800, 1), 0x07);
  EXPECT_EQ(m.vga.dac[7 * 3], 42);  // light grey
}

TEST_F(ClockTest, CursorShapeAndPositionReachTheDisplay) {
  pc::bios_set_cursor_shape(0x0C0D);
  pc::bios_set_cursor_position(4, 2);
  pc::DisplayState d = m.snapshot_display();
  EXPECT_EQ(d.cursor_start, 0x0C);
  EXPECT_EQ(d.cursor_end, 0x0D);
  EXPECT_EQ(d.cursor_column, 4);
  EXPECT_EQ(d.cursor_row, 2);
  pc::bios_set_cursor_shape(0x2000);
  EXPECT_TRUE(m.snapshot_display().cursor_start & 0x20);
}

TEST(Display, TextRenderShiftsByThePresetRowScanAndBlinks) {
  pc::DisplayState d;
  RecordingHost host;
  pc::Machine m(host);
  d = m.snapshot_display();
  d.cursor_start = 0x20;
  d.text[0] = 0xDB;  // full block, white on black, blinking
  d.text[1] = 0x8F;
  pc::RgbImage img;
  d.frame = 0;
  pc::render_text(d, img);
  ASSERT_EQ(img.width, 720);
  EXPECT_EQ(img.rgb[0], 255);      // lit in the first half of the blink period
  EXPECT_EQ(img.rgb[3 * 8], 255);  // 9th column repeats for C0h-DFh
  d.frame = 16;
  pc::render_text(d, img);
  EXPECT_EQ(img.rgb[0], 0);  // hidden in the second half
  d.frame = 0;
  d.preset_row_scan = 16;  // one whole row up: row 0 is gone
  pc::render_text(d, img);
  EXPECT_EQ(img.rgb[0], 0);
}

}  // namespace
