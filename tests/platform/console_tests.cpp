// The console run-time: the random generator, colours, output with wrap and
// scroll, the keyboard with extended keys and the BIOS buffer, Ctrl-Break,
// the run-time error exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/ports.h"
#include "scripted_host.h"

namespace {

// These tests drive the console routines on a simulated machine and check what they leave in text
// memory, in the keyboard buffer, on the clock and in the host's recorded output. The routines
// take no machine argument, so a MachineScope has to name the current one first. Tests in which a
// program must end build their own host and machine and go through run_program, which returns the
// exit code. The fixture's members are declared in dependency order, because the machine is built
// on the host and the scope on the machine.
struct ConsoleTest : ::testing::Test {
  RecordingHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
  void SetUp() override { pc::console_start(); }

  // A text cell is two bytes, character then attribute, so only even offsets are read. Row 24, for
  // example, starts at byte 2 * 23 * 80 = 3680.
  std::string screen_row(int row) {  // 1-based, 80 columns
    std::string s;
    for (int x = 0; x < 80; ++x)
      s.push_back(static_cast<char>(*pc::real_memory(0xB800, static_cast<std::uint16_t>(2 * ((row - 1) * 80 + x)))));
    return s;
  }
};

// Each call steps the seed to seed * 134775813 + 1 and scales it to the range. From 0 the seed
// becomes 1, giving 0; the next seed is 134775814, and 134775814 * 40 / 2^32 is about 1.26, giving
// 1. That is why index 1 heads the list.
TEST_F(ConsoleTest, RandomFromSeedZeroFollowsTheLinearCongruentialSequence) {
  EXPECT_EQ(pc::random_n(40), 0);
  EXPECT_EQ(pc::random_seed(), 1u);

  // The call above has already moved the seed, so it is put back for index 0 to mean the first
  // draw.
  pc::set_random_seed(0);
  std::vector<int> ones;
  for (int i = 0; i < 9653; ++i) {
    if (pc::random_n(40) == 1) ones.push_back(i);
  }
  ASSERT_EQ(ones.size(), 260u);
  EXPECT_EQ(std::vector<int>(ones.begin(), ones.begin() + 6), (std::vector<int>{1, 218, 293, 314, 317, 327}));
  EXPECT_EQ(ones.back(), 9630);
}

TEST_F(ConsoleTest, RandomResultIsHighWordOfSeedTimesRange) {
  pc::set_random_seed(0x7FFFFFFF);
  // Unsigned arithmetic wraps modulo 2^32 as the generator does: the next seed is 2012707836,
  // which over a range of 1000 gives 468.
  std::uint32_t next = 0x7FFFFFFFu * 134775813u + 1u;
  EXPECT_EQ(pc::random_n(1000), static_cast<std::uint16_t>((std::uint64_t{next} * 1000) >> 32));
  EXPECT_EQ(pc::random_n(0), 0);
}

TEST_F(ConsoleTest, SetTextColourKeepsBackgroundAndFoldsHighColoursToBlink) {
  struct Case {
    std::uint8_t before, colour, after;
  };
  // Bits 4-6 stay, the low four bits take the colour, and bit 7 is set just for colours above 15.
  // So 17h with colour 16 gives 10h + 0 + 80h = 90h, while 87h with colour 7 loses its blink.
  for (Case c : {Case{0x07, 16, 0x80}, Case{0x17, 16, 0x90}, Case{0x17, 15, 0x1F}, Case{0x47, 0x1E, 0xCE},
                 Case{0x87, 7, 0x07}, Case{0x70, 0xFF, 0xFF}}) {
    m.console.attribute = c.before;
    pc::set_text_colour(c.colour);
    EXPECT_EQ(pc::text_attribute(), c.after) << int(c.before) << " " << int(c.colour);
  }
}

TEST_F(ConsoleTest, OutputWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  pc::write_string(std::string(80, 'a'));
  EXPECT_EQ(pc::cursor_column(), 1);
  EXPECT_EQ(pc::cursor_row(), 2);
  pc::position_cursor(1, 25);
  pc::write_string("last");
  pc::write_line_end();
  EXPECT_EQ(pc::cursor_row(), 25);
  EXPECT_EQ(screen_row(24).substr(0, 4), "last");  // scrolled up by one
  EXPECT_EQ(screen_row(1).substr(0, 3), "   ");    // the row of a's scrolled away
  // The host receives the characters as written: wrapping after the 80th adds no line break to the
  // stream.
  EXPECT_EQ(host.console, std::string(80, 'a') + "last\r\n");
}

TEST_F(ConsoleTest, PositionCursorOutsideTheWindowIsIgnored) {
  pc::position_cursor(10, 5);
  // Each pair is one step beyond a different edge of the 1-based 80 by 25 window.
  for (auto [col, row] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}}) {
    pc::position_cursor(col, row);
    EXPECT_EQ(pc::cursor_column(), 10);
    EXPECT_EQ(pc::cursor_row(), 5);
  }
}

TEST_F(ConsoleTest, ClearScreenFillsWithTheAttributeAndHomesTheCursor) {
  pc::set_text_colour(0x1E & 0x0F);
  m.console.attribute = 0x1E;
  pc::position_cursor(5, 5);
  pc::clear_screen();
  // Offset 3999 is the attribute byte of the bottom right cell, so the fill must reach the very
  // end of the screen.
  EXPECT_EQ(*pc::real_memory(0xB800, 2 * 80 * 24 + 2 * 79 + 1), 0x1E);
  EXPECT_EQ(pc::cursor_column(), 1);
  EXPECT_EQ(pc::cursor_row(), 1);
}

TEST_F(ConsoleTest, SetTextModeResetsAttributeAndWindowAndMapsHighModesToThree) {
  m.console.attribute = 0x4F;
  pc::set_text_mode(1);
  EXPECT_EQ(pc::bios_video_mode(), 1);
  // Window edges count from 0, so 39 is the last of mode 1's 40 columns.
  EXPECT_EQ(m.console.window_right, 39);
  EXPECT_EQ(pc::text_attribute(), 0x07);
  pc::set_text_mode(0x13);
  EXPECT_EQ(pc::bios_video_mode(), 3);
  EXPECT_EQ(m.console.window_right, 79);
}

TEST_F(ConsoleTest, FlushingTheBiosBufferLeavesNoKeyUntilANewOne) {
  m.type_key('a', 0x1E);
  m.type_key('b', 0x30);
  ASSERT_TRUE(pc::key_waiting());
  // Head equal to tail means an empty buffer, so copying the tail to the head discards both keys
  // at once.
  pc::write_memory_word(0x0040, pc::kKeyboardHead, pc::read_memory_word(0x0040, pc::kKeyboardTail));
  EXPECT_FALSE(pc::key_waiting());
  m.type_key('c', 0x2E);
  EXPECT_TRUE(pc::key_waiting());
  EXPECT_EQ(pc::read_key(), 'c');
  EXPECT_FALSE(pc::key_waiting());
}

TEST_F(ConsoleTest, ExtendedKeyReadsAsZeroThenItsScanCode) {
  m.type_key(0, pc::scan::kUp);
  EXPECT_EQ(pc::read_key(), 0);
  EXPECT_TRUE(pc::key_waiting());  // the second code is pending
  EXPECT_EQ(pc::read_key(), pc::scan::kUp);
  EXPECT_FALSE(pc::key_waiting());
}

// The BIOS ring has sixteen slots and keeps one free to tell full from empty. Fifteen keys fit,
// 'A' to 'O', and later ones are lost without displacing earlier ones.
TEST_F(ConsoleTest, BiosBufferHoldsFifteenKeysAndDropsTheRest) {
  for (int i = 0; i < 40; ++i) m.type_key(static_cast<std::uint8_t>('A' + i), 0);
  std::string got;
  while (pc::key_waiting()) got.push_back(static_cast<char>(pc::read_key()));
  EXPECT_EQ(got, "ABCDEFGHIJKLMNO");
}

TEST_F(ConsoleTest, ReadKeyWaitsOnMachineTimeForTheNextKey) {
  host.key_at(pc::from_seconds(1.5), 'x', 0x2D);
  EXPECT_EQ(pc::read_key(), 'x');
  EXPECT_EQ(m.now, pc::from_seconds(1.5));
}

TEST_F(ConsoleTest, DelayLetsExactlyThatMuchMachineTimePass) {
  pc::MachineTime before = m.now;
  pc::delay_ms(250);
  EXPECT_EQ(m.now - before, 250 * pc::kNanosPerMilli);
  pc::delay_ms(0);
  EXPECT_EQ(m.now - before, 250 * pc::kNanosPerMilli);
}

// Never returns by itself; the break has to end it from inside a write.
void write_forever() {
  for (;;) {
    pc::write_string("x");
    pc::delay_ms(10);
  }
}

// The break comes at 50 ms, while checking is still on. Switching the check off afterwards does
// not cancel it, so terminate(0) is not reached and the exit code is 255.
void write_then_switch_check_off() {
  pc::delay_ms(100);  // the break is noted during this wait
  pc::set_break_check(false);
  pc::delay_ms(100);
  pc::write_string("y");  // acted on here all the same
  pc::terminate(0);
}

// Here the check is off before the break arrives, so it is not noted and the program ends with its
// own code.
void check_off_then_wait() {
  pc::set_break_check(false);
  pc::delay_ms(200);
  pc::write_string("done");
  pc::terminate(7);
}

TEST(CtrlBreak, NotedWhileCheckIsOnEndsTheProgramAtTheNextWrite) {
  struct Case {
    void (*entry)();
    int code;
    const char* tail;
  };
  for (Case c : {Case{write_forever, 255, "^C\r\n"}, Case{write_then_switch_check_off, 255, "^C\r\n"},
                 Case{check_off_then_wait, 7, "done"}}) {
    RecordingHost host;
    // The key follows the break by 5 ms, so a program still waiting then has a key in the buffer
    // for the break to discard.
    host.key_at(pc::from_seconds(0.055), 'q', 0x10);
    host.ctrl_break_at(pc::from_seconds(0.05));
    pc::Machine m(host);
    EXPECT_EQ(pc::run_program(m, c.entry), c.code);
    ASSERT_GE(host.console.size(), std::strlen(c.tail));
    // Just the tail is compared, because write_forever has put out some x's before the break.
    EXPECT_EQ(host.console.substr(host.console.size() - std::strlen(c.tail)), c.tail);
    if (c.code == 255) {
      pc::MachineScope scope(m);
      EXPECT_FALSE(pc::key_waiting()) << "the keyboard buffer is emptied";
    }
  }
}

void fail_5() { pc::run_time_error(5); }
void fail_101() { pc::run_time_error(101); }
// The second request, 1 GiB, exceeds the heap limit and ends the program with error 203.
void fail_heap() {
  pc::heap_allocate(100);
  pc::heap_allocate(1u << 30);
}

TEST(RunTimeError, PrintsThreeDigitsAndALocationAndExitsWithTheNumber) {
  struct Case {
    void (*entry)();
    int code;
    const char* prefix;
  };
  for (Case c : {Case{fail_5, 5, "Runtime error 005 at "}, Case{fail_101, 101, "Runtime error 101 at "},
                 Case{fail_heap, 203, "Runtime error 203 at "}}) {
    RecordingHost host;
    pc::Machine m(host);
    EXPECT_EQ(pc::run_program(m, c.entry), c.code);
    const std::string& out = host.console;
    // The 12 characters are a nine-character location, four digits, a colon and four digits,
    // followed by a full stop, CR and LF. The location's value is not fixed, so its form alone is
    // checked.
    ASSERT_EQ(out.size(), std::strlen(c.prefix) + 12) << out;
    EXPECT_EQ(out.substr(0, std::strlen(c.prefix)), c.prefix);
    std::string where = out.substr(std::strlen(c.prefix));
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_TRUE(std::isxdigit(where[i]) && !std::islower(where[i])) << where;
    EXPECT_EQ(where[4], ':');
    EXPECT_EQ(where.substr(9), ".\r\n");
  }
}

int exit_proc_calls = 0;
void count_exit() { ++exit_proc_calls; }
// The same procedure is registered twice on purpose: each registration counts, hence two calls at
// the end.
void register_and_wait() {
  pc::add_exit_procedure(count_exit);
  pc::add_exit_procedure(count_exit);
  for (;;) pc::delay_ms(50);
}

TEST(ProgramEnd, AStopFromTheHostRunsEveryExitProcedureOnce) {
  struct StoppingHost : RecordingHost {
    pc::Machine* machine = nullptr;
    pc::MachineTime wait_until(pc::MachineTime from, pc::MachineTime target) override {
      // Twenty delays of 50 ms reach 1 s exactly; the next one aims past it and triggers the stop.
      // That wait may still finish, which gives the 1.05 s bound below.
      if (target > pc::from_seconds(1)) machine->request_stop(130);
      return RecordingHost::wait_until(from, target);
    }
  } host;
  pc::Machine m(host);
  host.machine = &m;
  exit_proc_calls = 0;
  EXPECT_EQ(pc::run_program(m, register_and_wait), 130);
  EXPECT_EQ(exit_proc_calls, 2);
  EXPECT_LE(m.now, pc::from_seconds(1.05));
}

TEST(ConsoleStart, LeavesAGraphicsModeForTextAndTakesTheAttributeUnderTheCursor) {
  RecordingHost host;
  pc::Machine m(host);
  pc::MachineScope scope(m);
  pc::bios_set_video_mode(0x13);
  pc::console_start();
  EXPECT_EQ(pc::bios_video_mode(), 3);
  *pc::real_memory(0xB800, 1) = 0x9E;  // blinking yellow on blue under the cursor
  // The cursor is at the top left after the mode set, so offset 1 holds its attribute. Blink is
  // dropped on the way: 9Eh without bit 7 is 1Eh.
  pc::console_start();
  EXPECT_EQ(pc::text_attribute(), 0x1E);
  EXPECT_TRUE(pc::break_check());
}

}  // namespace
