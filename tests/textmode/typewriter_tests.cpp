// The typewriter: the cells and colours it writes, where it leaves the
// cursor, its pauses on machine time, and its use of the random sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/machine.h"
#include "textmode/text_test_host.h"
#include "textmode/typewriter.h"

namespace {

// Runs type_text on an emulated machine and compares what the host logged with a timeline worked
// out in the test. The fixture starts the console, clears the screen, moves the clock to a quarter
// second and then empties the log, so that a test sees just the writes of its own calls. Pauses
// pass in machine time and can be compared exactly. Text memory, cursor, attribute and random seed
// are read back from the same machine. The four bytes are the spinner characters in the order they
// must appear.
constexpr std::uint8_t kSpinner[4] = {0x2D, 0x2F, 0xB3, 0x5C};

// Members are built in this order: m needs host, and scope makes m the machine that the pc:: calls
// and type_text work on.
struct TypewriterTest : ::testing::Test {
  TextTestHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
  pc::MachineTime start = 0;

  void SetUp() override {
    host.machine = &m;
    pc::console_start();
    pc::clear_screen();
    m.advance_to(pc::from_seconds(0.25));
    host.forget_the_past();
    start = m.now;
  }

  // Columns and rows count from 1 and a cell takes two bytes, character first: column 10 of row 3
  // is 2 * (2 * 80 + 9) = 338 bytes into text memory, its attribute at 339.
  std::uint8_t cell_char(int column, int row) const {
    return m.memory->at(0xB8000 + 2 * ((row - 1) * 80 + column - 1));
  }
  std::uint8_t cell_attribute(int column, int row) const {
    return m.memory->at(0xB8000 + 2 * ((row - 1) * 80 + column - 1) + 1);
  }
};

TEST_F(TypewriterTest, SpinnerTurnsAtEachPlaceThenTheCharacterStays) {
  struct Case {
    const char* text;
    int column, row;
    bool spinner;
    std::int16_t delay;
    std::uint8_t colour;
    // With the spinner this is delay div 4, so 50 gives 12 and a character takes 48 ms, not 50.
    // Without it the whole delay comes once.
    pc::MachineTime pause_ms;  // after each spinner character, or before the character with the spinner off
  };
  const Case cases[] = {
      {"Coded By ", 1, 1, true, 20, 15, 5},
      {"AB", 10, 3, true, 50, 14, 12},  // 4 x 12 = 48 ms a character
      {"X", 10, 5, true, 3, 9, 0},      // delay div 4 = 0: no pause at all
      {"ok", 70, 25, false, 30, 2, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    host.forget_the_past();
    const pc::MachineTime t0 = m.now;
    // Set anew for each case, because the call before left its own colour behind. Colour 14 must
    // turn 0x17 into 0x1E.
    m.console.attribute = 0x17;  // white on blue: the background must stay
    type_text(pc::String255(c.text), static_cast<std::int16_t>(c.column), static_cast<std::uint8_t>(c.row), false,
              c.spinner, c.colour, c.delay);

    const std::string text = c.text;
    const std::uint8_t attribute = static_cast<std::uint8_t>(0x10 | c.colour);
    std::vector<ConsoleWrite> expected;
    pc::MachineTime t = t0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int column = c.column + static_cast<int>(i);
      if (c.spinner) {
        for (int s = 0; s < 4; ++s) {
          // The write comes before its pause, so the first spinner character is due at t0 itself
          // and the first case's "C" after four pauses, at 20 ms.
          expected.push_back({0, t, kSpinner[s], attribute, column, c.row});
          t += c.pause_ms * pc::kNanosPerMilli;
        }
      } else {
        t += c.pause_ms * pc::kNanosPerMilli;
      }
      expected.push_back({0, t, static_cast<std::uint8_t>(text[i]), attribute, column, c.row});
    }
    ASSERT_EQ(host.console.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << "write " << k);
      EXPECT_EQ(host.console[k].ch, expected[k].ch);
      EXPECT_EQ(host.console[k].at - t0, expected[k].at - t0);
      EXPECT_EQ(host.console[k].attribute, expected[k].attribute);
      EXPECT_EQ(host.console[k].column, expected[k].column);
      EXPECT_EQ(host.console[k].row, expected[k].row);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(cell_char(c.column + static_cast<int>(i), c.row), static_cast<std::uint8_t>(text[i]));
      EXPECT_EQ(cell_attribute(c.column + static_cast<int>(i), c.row), attribute);
    }
    EXPECT_EQ(m.now, t) << "the call ends with the last character, after its pauses";
    // A text reaching column 80 would make the console wrap, and start plus length would no longer
    // be the cursor's column. The furthest case here ends at column 72.
    if (c.column + static_cast<int>(text.size()) <= 80) {
      EXPECT_EQ(pc::cursor_column(), c.column + static_cast<int>(text.size()));
      EXPECT_EQ(pc::cursor_row(), c.row);
    }
    EXPECT_EQ(pc::text_attribute(), attribute);
  }
}

// Random spinner colours are on and must cost no time: 180 + 384 = 564 ms. The second call starts
// where the first left the cursor, at column 10, and its eight characters end at 18.
TEST_F(TypewriterTest, CreditLinePausesAddUpToNineTimes20AndEightTimes48Milliseconds) {
  type_text(pc::String255("Coded By "), 1, 1, true, true, 15, 20);
  EXPECT_EQ(m.now - start, 9 * 20 * pc::kNanosPerMilli);
  type_text(pc::String255("ABCDEFGH"), static_cast<std::int16_t>(pc::cursor_column()), 1, true, true, 15, 50);
  EXPECT_EQ(m.now - start, (9 * 20 + 8 * 48) * pc::kNanosPerMilli);
  EXPECT_EQ(pc::cursor_column(), 18);
}

TEST_F(TypewriterTest, RandomSpinnerColoursTakeFiveDrawsACharacterAndTheFirstFourShow) {
  // A seed whose next draw of random 17 is 16: blinking black on the
  // background that was there.
  std::uint32_t seed = 0;
  {
    pc::NullHost probe_host;
    pc::Machine probe{probe_host};
    pc::MachineScope probe_scope{probe};
    // Seeding before each draw leaves in seed a value whose very first draw is 16. The search has
    // a machine of its own, so the fixture's state is not disturbed.
    do {
      pc::set_random_seed(++seed);
    } while (pc::random_n(17) != 16);
  }

  // The colours the four spinner characters of each place should have, drawn
  // on a second machine from the same seed through the same console calls.
  const std::string text = "Coded";
  std::vector<std::uint8_t> spinner_attributes;
  std::uint32_t seed_after = 0;
  {
    pc::NullHost reference_host;
    pc::Machine reference{reference_host};
    pc::MachineScope reference_scope{reference};
    pc::set_random_seed(seed);
    reference.console.attribute = 0x1F;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // The fifth draw sets a colour that no spinner character shows, but it moves the sequence
      // on. Without it the next character's colours and the final seed would be off.
      for (int draw = 0; draw < 5; ++draw) {
        pc::set_text_colour(static_cast<std::uint8_t>(pc::random_n(17)));
        if (draw < 4) spinner_attributes.push_back(pc::text_attribute());
      }
      pc::set_text_colour(15);
    }
    seed_after = pc::random_seed();
  }

  pc::set_random_seed(seed);
  m.console.attribute = 0x1F;
  type_text(pc::String255(text), 20, 2, true, true, 15, 20);

  EXPECT_EQ(pc::random_seed(), seed_after) << "five draws a character";
  std::vector<std::uint8_t> shown_spinner;
  std::string typed;
  for (const ConsoleWrite& w : host.console) {
    // Sorts the log by position: four writes to the spinner, the fifth to the text, and so on.
    // Once five characters are typed, further writes also land in typed, so surplus output fails
    // the comparison below.
    if (typed.size() < text.size() && shown_spinner.size() < 4 * (typed.size() + 1)) {
      shown_spinner.push_back(w.attribute);
    } else {
      typed.push_back(static_cast<char>(w.ch));
      EXPECT_EQ(w.attribute, 0x1F) << "the character itself in the text colour";
    }
  }
  EXPECT_EQ(typed, text);
  EXPECT_EQ(shown_spinner, spinner_attributes);
  ASSERT_FALSE(shown_spinner.empty());
  EXPECT_EQ(shown_spinner[0], 0x90) << "colour 16 is blinking black on the blue background";
}

// The random colour argument is on, yet the seed must not move, as there is no spinner to colour.
TEST_F(TypewriterTest, SpinnerOffWritesOnlyTheTextAndDrawsNoColours) {
  pc::set_random_seed(1234);
  type_text(pc::String255("abc"), 5, 4, true, false, 12, 10);
  std::string written;
  for (const ConsoleWrite& w : host.console) written.push_back(static_cast<char>(w.ch));
  EXPECT_EQ(written, "abc");
  EXPECT_EQ(pc::random_seed(), 1234u);
  EXPECT_EQ(m.now - start, 30 * pc::kNanosPerMilli);
}

// The cursor must be placed before the first character is typed, or an empty text would leave it
// where it was.
TEST_F(TypewriterTest, EmptyTextEndsAtOnceWithTheCursorAtItsPlace) {
  pc::set_random_seed(77);
  type_text(pc::String255(""), 12, 7, true, true, 15, 50);
  EXPECT_TRUE(host.console.empty());
  EXPECT_EQ(m.now, start);
  EXPECT_EQ(pc::random_seed(), 77u);
  EXPECT_EQ(pc::cursor_column(), 12);
  EXPECT_EQ(pc::cursor_row(), 7);
}

TEST_F(TypewriterTest, TextOf255CharactersIsTypedInFull) {
  std::string text;
  // The letters repeat after 26 places and a row has 80, so cells one row apart differ and a
  // character on the wrong row is noticed.
  for (int i = 0; i < 255; ++i) text.push_back(static_cast<char>('A' + i % 26));
  type_text(pc::String255(text), 1, 2, false, false, 7, 0);
  std::string written;
  for (const ConsoleWrite& w : host.console) written.push_back(static_cast<char>(w.ch));
  EXPECT_EQ(written, text);
  // Past column 80 the places lie outside the window, so each character goes
  // where the console's wrap left the cursor: the text runs on over the rows.
  for (int i = 0; i < 255; ++i) {
    // Index 80 is due at column 1 of row 3 and the last, 254, at column 15 of row 5.
    ASSERT_EQ(cell_char(1 + i % 80, 2 + i / 80), static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]));
  }
}

}  // namespace
