// The closing, run as a program on the machine from the state the graphics
// show leaves: the key it reads, the text screen, the typed credit line, the
// music faded and stopped, the module released, the final screen, cursor and
// colour, and exit code 0 whichever key ended the show.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "base/screen_modes.h"
#include "music/module_staging.h"
#include "music/music_player.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "show/show.h"
#include "textmode/text_test_host.h"

namespace {

constexpr std::uint8_t kSpinner[4] = {0x2D, 0x2F, 0xB3, 0x5C};

// Whether the case's program holds the module in a heap block and plays it.
bool ModuleLoaded = true;

// The state the start-up and the graphics show leave for the closing: the
// module in its heap block and playing, Ctrl-Break checking off, mode 13h
// after a while of show. Then the closing, which ends the program.
void graphics_show_then_closing() {
  reset_show_state();
  if (ModuleLoaded) {
    MusicRecord.Data = static_cast<std::uint8_t*>(pc::heap_allocate(kMusicModuleSize));
    std::memcpy(MusicRecord.Data, MusicModule, kMusicModuleSize);
    MusicRecord.Size = kMusicModuleSize;
    MusicRecord.Loaded = true;
    start_music(MusicRecord.Data, 1);
  }
  pc::set_break_check(false);
  set_graphics_mode();
  pc::delay_ms(400);  // the key that ends the show comes meanwhile
  closing_credits();
}

std::string handle() { return std::string(HandleHead) + HandleSeparator + std::string(HandleTail); }

struct ClosingCase {
  const char* name;
  std::uint8_t ch, scan;  // the key that ended the graphics show
  bool module_loaded;
  bool extended;                   // two codes: the text screen makes one row step
  std::uint8_t startup_attribute;  // under the cursor when the program starts
};

class ClosingTest : public ::testing::TestWithParam<ClosingCase> {};

TEST_P(ClosingTest, RunsEveryStepAndEndsWithExitCodeZero) {
  const ClosingCase& c = GetParam();
  ModuleLoaded = c.module_loaded;
  TextTestHost host;
  pc::Machine m{host};
  host.machine = &m;
  const pc::MachineTime first_key = pc::from_seconds(0.2);
  const pc::MachineTime second_key = pc::from_seconds(3.0);
  host.key_at(first_key, c.ch, c.scan);
  host.key_at(second_key, ' ', pc::scan::kSpace);
  m.memory->at(0xB8001) = c.startup_attribute;  // the DOS prompt's colours

  const int exit_code = pc::run_program(m, graphics_show_then_closing);
  EXPECT_EQ(exit_code, 0);

  pc::MachineScope scope{m};
  ASSERT_EQ(handle().size(), 8u);

  // The console output: each of the 17 characters after its four spinner
  // characters, then the line end.
  const std::string line = "Coded By " + handle();
  std::string expected_output;
  for (char ch : line) {
    for (std::uint8_t s : kSpinner) expected_output.push_back(static_cast<char>(s));
    expected_output.push_back(ch);
  }
  expected_output += "\r\n";
  std::string output;
  for (const ConsoleWrite& w : host.console) output.push_back(static_cast<char>(w.ch));
  ASSERT_EQ(output, expected_output);

  // The text screen ran between the key read at the entry and the typing:
  // one row step when the first key left its second code, else until the
  // next key, and at the end of a row step only.
  const pc::MachineTime typing_start = host.console.front().at;
  std::size_t text_screen_retraces = 0;
  for (const ShownFrame& f : host.frames) {
    if (f.mode == 3 && f.at > first_key && f.at <= typing_start) ++text_screen_retraces;
  }
  if (c.extended) {
    EXPECT_EQ(text_screen_retraces, 16u);
    EXPECT_LT(typing_start, second_key);
  } else {
    EXPECT_GT(typing_start, second_key);
    EXPECT_GT(text_screen_retraces, 16u);
    EXPECT_FALSE(pc::bios_key_available(m)) << "the text screen read the second key";
  }
  EXPECT_FALSE(m.console.pending_scan);

  // Pauses: 9 x 20 ms for "Coded By ", 8 x 48 ms for the handle; the line
  // end at once after the last character, the program's end 250 ms later.
  const ConsoleWrite& last_character = host.console[host.console.size() - 3];
  EXPECT_EQ(last_character.at - typing_start, (9 * 20 + 8 * 48) * pc::kNanosPerMilli);
  const pc::MachineTime line_end = host.console.back().at;
  EXPECT_EQ(line_end, last_character.at);
  EXPECT_EQ(m.now - line_end, 250 * pc::kNanosPerMilli);

  // The screen: the credit line on row 1, white but for the handle's fifth
  // character, light grey, on the start-up background; everything else
  // blank in the start-up colours.
  const std::uint8_t background = c.startup_attribute & 0x70;
  EXPECT_EQ(pc::bios_video_mode(), 3);
  for (int column = 1; column <= 80; ++column) {
    SCOPED_TRACE(::testing::Message() << "column " << column);
    const std::uint8_t* cell = &m.memory->at(0xB8000 + 2 * (column - 1));
    if (column <= 17) {
      EXPECT_EQ(cell[0], static_cast<std::uint8_t>(line[static_cast<std::size_t>(column - 1)]));
      EXPECT_EQ(cell[1], background | (column == 14 ? 0x07 : 0x0F));
    } else {
      EXPECT_EQ(cell[0], ' ');
      EXPECT_EQ(cell[1], c.startup_attribute);
    }
  }
  for (std::size_t a = 0xB8000 + 160; a < 0xB8000 + 4000; a += 2) {
    ASSERT_EQ(m.memory->at(a), ' ');
    ASSERT_EQ(m.memory->at(a + 1), c.startup_attribute);
  }

  // The cursor: visible as scan lines 12 to 13 at column 1 of row 2; the
  // text colour light grey.
  EXPECT_EQ(pc::cursor_column(), 1);
  EXPECT_EQ(pc::cursor_row(), 2);
  EXPECT_EQ(m.vga.crtc[0x0A], 0x0C);
  EXPECT_EQ(m.vga.crtc[0x0B], 0x0D);
  EXPECT_EQ(pc::text_attribute(), background | 0x07);
  EXPECT_EQ(m.vga.crtc[8], 0);

  // The music: stopped, its tick handler gone, its block given back.
  EXPECT_FALSE(music_playing());
  EXPECT_EQ(pc::get_interrupt_vector(0x1C), nullptr);
  EXPECT_FALSE(MusicRecord.Loaded);
  EXPECT_EQ(MusicRecord.Size, 0);
  EXPECT_EQ(pc::heap_bytes_in_use(), 0u);

  if (!c.module_loaded) {
    EXPECT_TRUE(host.opl.empty()) << "no music, no FM writes";
    return;
  }
  // Faded while the line was typed: the level registers are rewritten at
  // every tick of the typing. Stopped after the line end: every register
  // from 20h to DFh is written 0 then, and nothing is written after.
  const std::uint64_t line_end_order = host.console.back().order;
  std::set<pc::MachineTime> fade_steps;
  std::set<int> silenced;
  for (const OplWrite& w : host.opl) {
    if (w.at > typing_start && w.at < line_end && w.reg >= 0x40 && w.reg <= 0x55) fade_steps.insert(w.at);
    if (w.at == line_end && w.value == 0) {
      silenced.insert(w.reg);
      EXPECT_GT(w.order, line_end_order) << "the music stops after the line end";
    }
    EXPECT_LE(w.at, line_end) << "an FM write after the music was stopped";
  }
  EXPECT_GE(fade_steps.size(), 8u) << "about ten ticks in the 564 ms of typing";
  EXPECT_EQ(silenced.size(), 0xDFu - 0x20u + 1u);
  EXPECT_TRUE(host.opl.back().at == line_end && host.opl.back().value == 0);
}

INSTANTIATE_TEST_SUITE_P(KeysThatEndTheGraphicsShow, ClosingTest,
                         ::testing::Values(ClosingCase{"Space", ' ', pc::scan::kSpace, true, false, 0x07},
                                           ClosingCase{"EscOnABluePrompt", 27, pc::scan::kEsc, true, false, 0x1E},
                                           ClosingCase{"CursorUp", 0, pc::scan::kUp, true, true, 0x07},
                                           ClosingCase{"F12OnACyanPrompt", 0, pc::scan::kF12, true, true, 0x30},
                                           ClosingCase{"EnterWithoutMusic", 13, pc::scan::kEnter, false, false, 0x07},
                                           ClosingCase{"F1WithoutMusic", 0, pc::scan::kF1, false, true, 0x07}),
                         [](const ::testing::TestParamInfo<ClosingCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(ClosingEntry, NoKeyWaitingReadsNothingAndGoesOnAtOnce) {
  // With no key at the entry the text screen's own key is the first typed.
  ModuleLoaded = false;
  TextTestHost host;
  pc::Machine m{host};
  host.machine = &m;
  host.key_at(pc::from_seconds(1.0), 'x', 0x2D);
  EXPECT_EQ(pc::run_program(m, graphics_show_then_closing), 0);
  ASSERT_FALSE(host.console.empty());
  std::size_t text_screen_retraces = 0;
  for (const ShownFrame& f : host.frames) {
    if (f.mode == 3 && f.at > pc::from_seconds(0.4) && f.at <= host.console.front().at) ++text_screen_retraces;
  }
  // The key at 1.0 s ends the row step it falls in: 0.6 s of scrolling is
  // 42 retraces, so three row steps (48 retraces) have run.
  EXPECT_EQ(text_screen_retraces, 48u);
}

}  // namespace
