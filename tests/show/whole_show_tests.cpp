// The whole show on virtual time, from the program's entry to its exit code:
// the graphics show ended by one key, the text screen by the next, the
// credit line typed, nothing left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "assets/assets.h"
#include "base/loop_counter.h"
#include "gfx/dot_animation.h"
#include "gfx/dot_text.h"
#include "gfx/frame_buffer.h"
#include "gfx/palette.h"
#include "music/module_staging.h"
#include "music/music_player.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "show/show.h"
#include "textmode/bouncing_scroller.h"
#include "textmode/crunched_screen.h"
#include "textmode/text_test_host.h"

namespace {

TEST(WholeShow, TwoKeysEndTheShowWithTheCreditLineAndExitCodeZero) {
  char pattern[] = "/tmp/bbstro-show-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path directory = pattern;

  TextTestHost host;
  pc::Machine m{host};
  host.machine = &m;
  m.dos.directory = directory.string();
  const pc::MachineTime graphics_key = pc::from_seconds(6.0);
  const pc::MachineTime text_key = pc::from_seconds(12.0);
  host.key_at(graphics_key, ' ', pc::scan::kSpace);
  host.key_at(text_key, 0, pc::scan::kDown);

  EXPECT_EQ(pc::run_program(m, bbstro_main), 0);
  pc::MachineScope scope{m};

  // The phases in their order on the display: the start-up chatter in text
  // mode, mode 13h up to the key (and its fade), then text mode to the end,
  // the text screen moving only after the first key and until the second.
  ASSERT_FALSE(host.frames.empty());
  std::size_t first_graphics = 0;
  while (first_graphics < host.frames.size() && host.frames[first_graphics].mode != 0x13) ++first_graphics;
  ASSERT_LT(first_graphics, host.frames.size());
  EXPECT_LT(host.frames[first_graphics].at, pc::from_seconds(0.15));
  for (std::size_t k = 0; k < first_graphics; ++k) ASSERT_EQ(host.frames[k].mode, 3);
  std::size_t first_text = host.frames.size();
  for (std::size_t k = first_graphics; k < host.frames.size(); ++k) {
    if (host.frames[k].mode == 3) {
      first_text = k;
      break;
    }
  }
  ASSERT_LT(first_text, host.frames.size());
  EXPECT_GT(host.frames[first_text].at, graphics_key);
  for (std::size_t k = first_graphics; k < first_text; ++k) ASSERT_EQ(host.frames[k].mode, 0x13);
  std::size_t moving = 0;
  for (std::size_t k = first_text; k < host.frames.size(); ++k) {
    ASSERT_EQ(host.frames[k].mode, 3);
    if (host.frames[k].preset != 0) {
      ++moving;
      EXPECT_LT(host.frames[k].at, text_key + pc::from_seconds(16 / 70.0));
    }
  }
  // One scan line a refresh from the switch to text mode to the end of the
  // row step that the second key falls in.
  const double scrolling = pc::to_seconds(text_key - host.frames[first_text].at) * pc::kRefreshHz;
  EXPECT_GE(static_cast<double>(moving), scrolling - 1);
  EXPECT_LE(static_cast<double>(moving), scrolling + 17);

  // The console: the start-up chatter first, the credit line last.
  std::string output;
  for (const ConsoleWrite& w : host.console) output.push_back(static_cast<char>(w.ch));
  EXPECT_EQ(output.substr(0, 8), "BLa BLa ");
  const std::string line = std::string("Coded By ") + HandleHead + HandleSeparator + HandleTail;
  std::string typed;
  for (char ch : output.substr(output.rfind("BLa ") + 4)) {
    if (ch != 0x2D && ch != 0x2F && ch != static_cast<char>(0xB3) && ch != 0x5C) typed.push_back(ch);
  }
  EXPECT_EQ(typed, line + "\r\n");
  for (std::size_t i = 0; i < line.size(); ++i) {
    EXPECT_EQ(m.memory->at(0xB8000 + 2 * i), static_cast<std::uint8_t>(line[i]));
  }

  // Nothing left behind: no temporary file, no heap block, no music. The
  // text screen read the extended key's first code only: the keyboard
  // buffer is empty and the second code is left with the run-time.
  EXPECT_TRUE(std::filesystem::is_empty(directory));
  EXPECT_EQ(pc::heap_bytes_in_use(), 0u);
  EXPECT_FALSE(music_playing());
  EXPECT_FALSE(MusicRecord.Loaded);
  EXPECT_TRUE(m.console.pending_scan);
  EXPECT_FALSE(pc::bios_key_available(m));
  std::filesystem::remove_all(directory);
}

bool all_zero(const std::uint8_t* bytes, std::size_t n) {
  return std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b == 0; });
}

// After a whole show, reset_show_state puts every module-level variable the
// show can reach back to its program-start value: zero, nil, empty.
TEST(WholeShow, ResetShowStatePutsBackEveryVariableTheShowChanged) {
  char pattern[] = "/tmp/bbstro-show-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path directory = pattern;
  TextTestHost host;
  pc::Machine m{host};
  host.machine = &m;
  m.dos.directory = directory.string();
  host.key_at(pc::from_seconds(9.0), ' ', pc::scan::kSpace);
  host.key_at(pc::from_seconds(13.3), ' ', pc::scan::kSpace);
  ASSERT_EQ(pc::run_program(m, bbstro_main), 0);
  std::filesystem::remove_all(directory);

  struct Variable {
    const char* name;
    bool changed_by_the_show;  // not at its start value when the show ends
    std::function<bool()> at_start;
  };
  const Variable variables[] = {
      {"LoopCounter", false, [] { return LoopCounter == 0; }},
      {"FrameBlock", true, [] { return all_zero(FrameBlock, sizeof FrameBlock); }},
      {"FadePalette", true, [] { return all_zero(FadePalette.rgb, sizeof FadePalette.rgb); }},
      {"FadeEntryCount", true, [] { return FadeEntryCount == 0; }},
      {"FrameBuffer", true, [] { return FrameBuffer == nullptr; }},
      {"FlashEnabled", false, [] { return FlashEnabled == 0; }},
      {"FlashX, FlashY", true, [] { return FlashX == 0 && FlashY == 0; }},
      {"DotField", true,
       [] {
         return DotField.LastDot == 0 && DotField.LineNumber == 0 && all_zero(DotField.Active, DotCapacity) &&
                std::all_of(std::begin(DotField.Pos), std::end(DotField.Pos),
                            [](const DotPosition& p) { return p.X == 0 && p.Y == 0; });
       }},
      {"FontTable", true, [] { return FontTable == nullptr; }},
      {"Dissolving, DissolveTicks", true, [] { return Dissolving == 0 && DissolveTicks == 0; }},
      {"TextScreen", true, [] { return all_zero(TextScreen, sizeof TextScreen); }},
      {"TopRow, ScrollDirection", true, [] { return TopRow == 0 && ScrollDirection == 0; }},
      {"TempFile", true, [] { return TempFile.name.empty() && TempFile.handle == -1 && TempFile.buffered == 0; }},
      {"MusicModuleAddress", true, [] { return MusicModuleAddress == nullptr; }},
      {"PicturePalette", true, [] { return all_zero(PicturePalette.rgb, sizeof PicturePalette.rgb); }},
      {"MusicRecord", true,
       [] {
         return MusicRecord.Data == nullptr && MusicRecord.Size == 0 && MusicRecord.FileName.length == 0 &&
                !MusicRecord.Loaded;
       }},
  };
  for (const Variable& v : variables) {
    if (v.changed_by_the_show) {
      EXPECT_FALSE(v.at_start()) << v.name << " is at its start value before the reset";
    }
  }
  LoopCounter = 7;
  FlashEnabled = 1;
  reset_show_state();
  for (const Variable& v : variables) EXPECT_TRUE(v.at_start()) << v.name;
  EXPECT_FALSE(music_playing());
}

}  // namespace
