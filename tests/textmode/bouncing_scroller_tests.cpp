// The bouncing scroller: the preset row scan written at every retrace, the
// window of TextScreen shown at every retrace, the turns at either end, the
// key test after whole row steps only, and the display it leaves behind.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "textmode/bouncing_scroller.h"
#include "textmode/crunched_screen.h"
#include "textmode/text_test_host.h"

namespace {

// What one retrace of the scroller should look like.
struct ExpectedRetrace {
  int top_row;                  // the TextScreen row in the top line of the window
  std::uint8_t shown_preset;    // in effect at the retrace's start
  std::uint8_t written_preset;  // written right after it
};

// The path the text takes, row step by row step, from the start: forward
// steps from top rows 0 to 18 (presets 1 to 16), backward steps from top rows
// 19 to 1 (presets 15 to 1), and round again. Each step's first retrace shows
// the preset written before its window copy (1 forward, 15 backward).
std::vector<ExpectedRetrace> expected_path(std::size_t retraces) {
  std::vector<ExpectedRetrace> path;
  while (path.size() < retraces) {
    for (int row = 0; row <= 18; ++row) {
      for (int p = 1; p <= 16; ++p) {
        path.push_back({row, static_cast<std::uint8_t>(p == 1 ? 1 : p - 1), static_cast<std::uint8_t>(p)});
      }
    }
    for (int row = 19; row >= 1; --row) {
      for (int p = 15; p >= 1; --p) {
        path.push_back({row, static_cast<std::uint8_t>(p == 15 ? 15 : p + 1), static_cast<std::uint8_t>(p)});
      }
    }
  }
  path.resize(retraces);
  return path;
}

struct ScrollerTest : ::testing::Test {
  TextTestHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
  pc::MachineTime start = 0;  // when the scroller is called
  std::uint64_t first = 0;    // the first retrace that the scroller waits for

  void SetUp() override {
    host.machine = &m;
    pc::console_start();
    // Start in the middle of a refresh, as the closing does, with the
    // display in 80x25 colour text.
    m.advance_to(pc::retrace_start(3) + pc::from_seconds(0.004));
    host.forget_the_past();
    start = m.now;
    first = 4;
  }

  // Machine time inside the refresh after the scroller's n-th retrace (from 1).
  pc::MachineTime after_retrace(std::uint64_t n) const {
    return pc::retrace_start(first + n - 1) + pc::from_seconds(0.005);
  }

  // The TextScreen window that starts at row.
  std::vector<std::uint8_t> window_at(int row) const {
    const std::uint8_t* from = &TextScreen[static_cast<std::size_t>(row) * 160];
    return {from, from + 4200};
  }

  void expect_path_followed(std::size_t retraces) {
    ASSERT_EQ(host.frames.size(), retraces);
    ASSERT_EQ(host.written_presets.size(), retraces);
    const auto path = expected_path(retraces);
    for (std::size_t k = 0; k < retraces; ++k) {
      SCOPED_TRACE(::testing::Message() << "retrace " << k + 1 << " of the scroller");
      EXPECT_EQ(host.frames[k].at, pc::retrace_start(first + k));
      EXPECT_EQ(host.frames[k].mode, 3);
      EXPECT_NE(host.frames[k].cursor_start & 0x20, 0) << "the cursor is hidden while scrolling";
      EXPECT_EQ(host.frames[k].preset, path[k].shown_preset);
      EXPECT_EQ(host.written_presets[k], path[k].written_preset);
      EXPECT_TRUE(host.frames[k].text == window_at(path[k].top_row)) << "expected top row " << path[k].top_row;
      if (k + 1 < retraces && path[k + 1].top_row != path[k].top_row) {
        // A row step ends only here: the windows on either side differ, so a
        // wrong top row cannot pass unseen.
        ASSERT_FALSE(window_at(path[k].top_row) == window_at(path[k + 1].top_row));
      }
    }
  }
};

TEST_F(ScrollerTest, WholeCycleRisesNineteenRowsSinksNineteenAndStartsAgain) {
  // The key comes during the third retrace of the first step after a whole
  // cycle (38 row steps, 589 retraces): that step runs to its end.
  host.key_at(after_retrace(589 + 3), ' ', 0x39);
  bounce_text_screen();

  expect_path_followed(589 + 16);
  EXPECT_EQ(TopRow, 1);
  EXPECT_EQ(ScrollDirection, 1);
}

TEST_F(ScrollerTest, TurnsBackwardAfterTheForwardStepFromRow18) {
  // Key during the first backward step (from top row 19): 19 forward steps
  // of 16 retraces, then one of 15.
  host.key_at(after_retrace(19 * 16 + 1), 'q', 0x10);
  bounce_text_screen();

  expect_path_followed(19 * 16 + 15);
  EXPECT_EQ(TopRow, 18);
  EXPECT_EQ(ScrollDirection, 0);
}

TEST_F(ScrollerTest, KeyAlreadyWaitingMakesExactlyOneRowStepAndReadsOnlyThatKey) {
  m.type_key('a', 0x1E);
  m.type_key('b', 0x30);
  bounce_text_screen();

  expect_path_followed(16);
  EXPECT_EQ(TopRow, 1);
  ASSERT_TRUE(pc::key_waiting());
  EXPECT_EQ(pc::read_key(), 'b');
}

TEST_F(ScrollerTest, KeyTypedDuringARowStepWaitsForTheStepToEnd) {
  struct Case {
    std::uint64_t typed_after_retrace;  // 0: before the first retrace
    std::size_t retraces;
  };
  for (Case c : {Case{0, 16}, Case{1, 16}, Case{8, 16}, Case{15, 16}, Case{16, 32}, Case{31, 32}, Case{32, 48}}) {
    SCOPED_TRACE(::testing::Message() << "key after retrace " << c.typed_after_retrace);
    TextTestHost fresh;
    pc::Machine machine{fresh};
    pc::MachineScope inner{machine};
    fresh.machine = &machine;
    pc::console_start();
    machine.advance_to(pc::retrace_start(3) + pc::from_seconds(0.004));
    fresh.forget_the_past();
    const pc::MachineTime at = c.typed_after_retrace == 0 ? machine.now + 1 : after_retrace(c.typed_after_retrace);
    fresh.key_at(at, 'k', 0x25);
    bounce_text_screen();
    EXPECT_EQ(fresh.frames.size(), c.retraces);
    EXPECT_FALSE(pc::key_waiting()) << "the key is consumed";
  }
}

TEST_F(ScrollerTest, LeavesAPlain80ColumnScreenInTheStartUpColours) {
  pc::set_text_colour(14);  // the scroller's text modes put back the start-up attribute
  const std::uint8_t startup = m.console.startup_attribute;
  m.type_key(' ', 0x39);
  bounce_text_screen();

  EXPECT_EQ(pc::bios_video_mode(), 3);
  EXPECT_EQ(m.memory->at(0x44A), 80) << "80 columns after text mode 1 and then 3";
  EXPECT_EQ(m.vga.crtc[8], 0) << "the mode set returns the preset row scan to 0";
  EXPECT_EQ(pc::text_attribute(), startup);
  for (std::size_t a = 0xB8000; a < 0xB8000 + 4000; a += 2) {
    ASSERT_EQ(m.memory->at(a), ' ');
    ASSERT_EQ(m.memory->at(a + 1), 0x07);
  }
  EXPECT_EQ(pc::cursor_column(), 1);
  EXPECT_EQ(pc::cursor_row(), 1);
}

}  // namespace
