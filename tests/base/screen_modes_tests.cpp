// The screen-mode and cursor operations: each leaves the BIOS's mode, its
// cursor shape word (0040:0060) and the CRT controller's cursor registers
// as its one BIOS call does.
#include "base/screen_modes.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/bios.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

class ScreenModesTest : public ::testing::Test {
 protected:
  std::uint16_t cursor_shape() const {
    return static_cast<std::uint16_t>(((*machine.memory)[0x461] << 8) | (*machine.memory)[0x460]);
  }

  pc::NullHost host;
  pc::Machine machine{host};
  pc::MachineScope scope{machine};
};

struct CursorCase {
  const char* name;
  void (*operation)();
  std::uint16_t shape;  // CH = start line (bit 5: off), CL = end line
};

const CursorCase kCursorCases[] = {
    {"hide", hide_cursor, 0x2000},
    {"blank", blank_cursor, 0x2020},
    {"show", show_cursor, 0x0C0D},
};

TEST_F(ScreenModesTest, CursorOperationsSetTheirShapes) {
  for (const CursorCase& c : kCursorCases) {
    SCOPED_TRACE(c.name);
    c.operation();
    EXPECT_EQ(cursor_shape(), c.shape);
    EXPECT_EQ(machine.vga.crtc[0x0A], c.shape >> 8);
    EXPECT_EQ(machine.vga.crtc[0x0B], c.shape & 0xFF);
    EXPECT_EQ(pc::bios_video_mode(), 3) << "a cursor operation changes no mode";
  }
}

TEST_F(ScreenModesTest, GraphicsModeIs13h) {
  set_graphics_mode();
  EXPECT_EQ(pc::bios_video_mode(), 0x13);
}

TEST_F(ScreenModesTest, SwitchToTextModeTurnsInterruptsOnAndSetsMode3) {
  set_graphics_mode();
  hide_cursor();
  machine.interrupts_enabled = false;
  switch_to_text_mode();
  EXPECT_TRUE(machine.interrupts_enabled);
  EXPECT_EQ(pc::bios_video_mode(), 3);
  EXPECT_EQ(cursor_shape(), 0x0607) << "the mode set brings the BIOS's default cursor back";
}

}  // namespace
