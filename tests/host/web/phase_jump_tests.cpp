// The page's start at a later phase, against the real show on virtual time:
// the host types the jump's keys when it says so, and the moment the jump
// says its phase has begun must be that phase's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "host/web/phase_jump.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "show/show.h"
#include "support/scripted_host.h"

namespace {

constexpr int kGraphicsMode = 0x13;
constexpr int kTextMode = 3;

// The show run as the page runs it while it jumps, stopped at the moment the
// jump ends: what was on the display then and what the console said.
struct JumpHost : RecordingHost {
  explicit JumpHost(host::Phase phase) : jump(phase) {}
  host::PhaseJump jump;
  int keys_typed = 0;
  bool ended_jump = false;
  pc::DisplayState at_end;  // the last retrace presented when the jump ended
  std::string console_at_end;
  pc::DisplayState last;
  int graphics_retraces = 0;  // mode 13h retraces presented up to the jump's end

  void present(const pc::DisplayState& display) override {
    last = display;
    if (!ended_jump && display.mode == kGraphicsMode) ++graphics_retraces;
    jump.presented(display.mode, now());
    check_end();
  }
  void poll_input(pc::Machine& m) override {
    RecordingHost::poll_input(m);
    if (jump.type_key_now(pc::bios_key_available(m), m.now)) {
      m.type_key(' ', pc::scan::kSpace);
      ++keys_typed;
    }
    check_end();
  }
  void check_end() {
    if (ended_jump || jump.jumping()) return;
    ended_jump = true;
    at_end = last;
    console_at_end = console;
  }
};

// The console text without the typewriter's spinning bar (/, |, \, -), so
// that the credit line reads as typed.
std::string without_spinner(const std::string& text) {
  std::string plain;
  for (char c : text)
    if (c != '/' && c != '\\' && c != '-' && c != '\xB3') plain.push_back(c);
  return plain;
}

// Each run in a folder of its own: the show writes its temporary module
// file into the DOS directory, and ctest runs these tests side by side.
void run_show(JumpHost& host, int& code) {
  char pattern[] = "/tmp/bbstro-jump-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  host.stop_at(pc::from_seconds(200), 124);
  pc::Machine m(host);
  m.dos.directory = folder.string();
  code = pc::run_program(m, bbstro_main);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

TEST(PhaseJump, NamesItsFourPhases) {
  const struct {
    const char* name;
    host::Phase phase;
  } names[] = {{"chatter", host::Phase::kChatter},
               {"graphics", host::Phase::kGraphics},
               {"text", host::Phase::kText},
               {"closing", host::Phase::kClosing}};
  ASSERT_EQ(host::kPhaseNames.size(), std::size(names));
  for (const auto& n : names) EXPECT_EQ(host::kPhaseNames[static_cast<std::size_t>(n.phase)], n.name) << n.name;
  for (const std::string_view other : {"Graphics", ""}) {
    EXPECT_EQ(std::find(host::kPhaseNames.begin(), host::kPhaseNames.end(), other), host::kPhaseNames.end()) << other;
  }
}

TEST(PhaseJump, TheChatterIsTheNormalStart) {
  host::PhaseJump jump(host::Phase::kChatter);
  EXPECT_FALSE(jump.jumping());
  EXPECT_FALSE(jump.type_key_now(false, 0));
}

TEST(PhaseJump, GraphicsBeginsAtTheFirstModeThirteenRetraceWithNoKeyTyped) {
  JumpHost host(host::Phase::kGraphics);
  int code = -1;
  run_show(host, code);
  ASSERT_TRUE(host.ended_jump);
  EXPECT_EQ(host.at_end.mode, kGraphicsMode);
  EXPECT_EQ(host.graphics_retraces, 1) << "not the graphics show's first retrace";
  EXPECT_EQ(host.keys_typed, 0);
  // The chatter was all said before, and nothing ends the graphics show.
  EXPECT_NE(host.console_at_end.find("BLa"), std::string::npos);
  EXPECT_EQ(code, 124);
}

TEST(PhaseJump, TextBeginsAtTheTextScreenAfterTheGraphicsShowTookItsKey) {
  JumpHost host(host::Phase::kText);
  int code = -1;
  run_show(host, code);
  ASSERT_TRUE(host.ended_jump);
  EXPECT_EQ(host.at_end.mode, kTextMode);
  EXPECT_EQ(host.keys_typed, 1);
  // No credit line yet: the text screen glides until a key.
  EXPECT_EQ(without_spinner(host.console_at_end).find("Coded By"), std::string::npos);
  EXPECT_EQ(without_spinner(host.console).find("Coded By"), std::string::npos);
  EXPECT_EQ(code, 124);
}

TEST(PhaseJump, ClosingBeginsOnceTheTextScreenTookItsKeyAndTheShowEnds) {
  JumpHost host(host::Phase::kClosing);
  int code = -1;
  run_show(host, code);
  ASSERT_TRUE(host.ended_jump);
  EXPECT_EQ(host.keys_typed, 2);
  EXPECT_EQ(host.at_end.mode, kTextMode);
  // The credit line is typed after the jump, not during it.
  EXPECT_EQ(without_spinner(host.console_at_end).find("Coded By"), std::string::npos);
  EXPECT_NE(without_spinner(host.console).find("Coded By"), std::string::npos);
  EXPECT_EQ(code, 0);
}

TEST(PhaseJump, GivesUpOnAShowThatNeverReachesThePhase) {
  host::PhaseJump jump(host::Phase::kClosing);
  jump.presented(kTextMode, pc::from_seconds(1));
  EXPECT_TRUE(jump.jumping());
  jump.presented(kTextMode, host::PhaseJump::kGiveUpAfter + 1);
  EXPECT_FALSE(jump.jumping());
}

}  // namespace
