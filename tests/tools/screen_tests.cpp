// The screen markup, its encoder and the block check: what the build relies
// on to turn assets/text-screen.txt into a crunched screen that decodes right.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/screen.h"
#include "textmode/crunched_screen.h"

namespace {

using content::Cell;
using content::ScreenRows;

// Takes screen markup through the parser, the encoder, the block check and the show's own decoder.
// Good sources are parsed into rows of cells, encoded, and decoded again or checked; bad sources
// must be refused with a message, and small hand-made blocks must bring out the fault they
// contain. This helper adds the notes and separator line that a source needs before its rows. It
// reports a failed parse with EXPECT, since ASSERT cannot be used in a function that returns a
// value.
ScreenRows parse(const std::string& rows_text) {
  ScreenRows rows;
  std::string error;
  EXPECT_TRUE(content::parse_screen_source("notes\n---\n" + rows_text, rows, error)) << error;
  return rows;
}

// The buffer starts at zero, so a cell that the block skips reads as character 0 with attribute 0.
// The length is passed in 16 bits and so must stay below 65,536.
std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& block) {
  std::vector<std::uint8_t> cells(kTextScreenSize, 0);
  decode_crunched_screen(block.data(), cells.data(), static_cast<std::uint16_t>(block.size()), cells.size());
  return cells;
}

// Encoding and decoding gives back every source cell, leaves the rest zero,
// and uses runs where they pay: long runs of spaces, blocks, control bytes.
TEST(ScreenEncoder, DecodingTheEncodingGivesTheSourceCells) {
  ScreenRows rows(content::kScreenRows);
  // Equal characters with different attributes must not share a run: the last B needs a new
  // colour, and its 0x80 bit a blink toggle.
  rows[0] = {{'A', 0x07}, {'B', 0x1F}, {'B', 0x1F}, {'B', 0x9E}};
  rows[1].assign(70, Cell{' ', 0x40});                   // a space run
  rows[3].assign(75, Cell{0xDB, 0x0B});                  // a character run
  // Bytes 0x18 and 0x1A would be read as a line code and a run code if written plainly. Inside a
  // character run the decoder takes them as characters.
  rows[4] = {{0x01, 0x07}, {0x18, 0x07}, {0x1A, 0x07}};  // characters that are codes
  rows[5] = {{'x', 0x00}, {'x', 0x00}, {' ', 0x00}, {' ', 0x00}, {'y', 0x70}};
  for (int i = 0; i < 40; ++i)
    rows[49].push_back({static_cast<std::uint8_t>(0x80 + i % 3), static_cast<std::uint8_t>(i)});
  const auto block = content::encode_screen(rows);
  const auto cells = decode(block);
  for (int row = 0; row < content::kScreenRows; ++row)
    for (int column = 0; column < 80; ++column) {
      const std::size_t at = row * 160 + column * 2;
      // Cells past the end of a source row must come back as zeros, not as spaces, so the encoder
      // may not pad rows. Row 2 has no cells and tests this over its whole width.
      const Cell expected = static_cast<std::size_t>(column) < rows[row].size() ? rows[row][column] : Cell{0, 0};
      ASSERT_EQ(cells[at], expected.character) << "row " << row << " column " << column;
      ASSERT_EQ(cells[at + 1], expected.attribute) << "row " << row << " column " << column;
    }
  // A space run takes two bytes and a character run three, so the 145 cells of rows 1 and 3 need
  // five bytes besides their colour codes.
  EXPECT_LT(block.size(), 300u) << "runs were not used";
}

TEST(ScreenEncoder, PadsToFiftyLineCodesAndPassesItsOwnCheck) {
  const auto block = content::encode_screen(parse("{14,1}hello\n\n{c}middle\n"));
  // This counts bytes, not decoded codes, and works because nothing else in this block is 24:
  // centring "middle" takes 37 spaces, for example, whose count byte is 36.
  EXPECT_EQ(std::count(block.begin(), block.end(), 24), content::kScreenRows);
  EXPECT_TRUE(content::check_screen(block).empty());
}

TEST(ScreenSource, ReadsColoursCentringCodePage437AndBraces) {
  const ScreenRows rows = parse("{12}a{,3}b{1,2}█{{  \n{c}{15}ab\n");
  ASSERT_EQ(rows.size(), 2u);
  // A tag may change one colour and keep the other: {,3} leaves foreground 12 and gives 0x3C. A
  // doubled brace stands for one.
  const std::vector<Cell> first = {{'a', 0x0C}, {'b', 0x3C}, {0xDB, 0x21}, {'{', 0x21}};
  EXPECT_EQ(rows[0], first);       // trailing spaces are not cells
  ASSERT_EQ(rows[1].size(), 41u);  // 39 cells of padding centre two cells in 80 columns
  // Background 2 carries over from the row above, and {15} changes just the foreground. The
  // padding has the same attribute, although {c} comes before the colour tag.
  EXPECT_EQ(rows[1][39], (Cell{'a', 0x2F}));
  EXPECT_EQ(rows[1][0], (Cell{' ', 0x2F}));
}

TEST(ScreenSource, RejectsWhatTheScreenCannotHold) {
  const std::string wide(76, 'w');
  std::string fifty_one;
  for (int i = 0; i < 51; ++i) fifty_one += "r\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      // clang-format off
      {"no separator line", "just notes\n"},
      {"a row wider than 75 cells", "---\n" + wide + "\n"},
      {"more than 50 rows", "---\n" + fifty_one},
      {"a foreground above 15", "---\n{16}x\n"},
      {"a background above 7", "---\n{,8}x\n"},
      {"an unclosed tag", "---\n{3x\n"},
      {"a character code page 437 lacks", "---\n€\n"},
      // clang-format on
  };
  for (const auto& c : cases) {
    ScreenRows rows;
    std::string error;
    EXPECT_FALSE(content::parse_screen_source(c.text, rows, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(ScreenCheck, FindsEachFaultInSmallBadBlocks) {
  const std::vector<std::uint8_t> fifty_lines(50, 24);
  // Closes a block with line codes, 50 unless told otherwise, so that a case has the right number
  // of rows and fails for its own reason.
  const auto with = [&](std::vector<std::uint8_t> head, std::size_t line_codes = 50) {
    head.insert(head.end(), line_codes, 24);
    return head;
  };
  const struct {
    const char* name;
    std::vector<std::uint8_t> block;
    const char* fault;  // part of the message expected
  } cases[] = {
      // clang-format off
      {"49 line codes", with({'a'}, 49), "line codes"},
      {"51 line codes", with({'a'}, 51), "line codes"},
      {"a row of 76 cells", with({25, 75}), "76 cells wide"},
      {"cells below row 49", [] { std::vector<std::uint8_t> b(50, 24); b.push_back('x'); return b; }(), "below row 40"},
      {"a cell in row 41", [] { std::vector<std::uint8_t> b(41, 24); b.push_back('x'); b.insert(b.end(), 9, 24); return b; }(),
       "below row 40"},
      {"a blink toggle", with({27, 'a'}), "blink"},
      {"an unused code", with({30, 'a'}), "28 to 31"},
      {"a space run cut off", [&] { auto b = fifty_lines; b.push_back(25); return b; }(), "inside a space run"},
      {"a character run cut off", [&] { auto b = fifty_lines; b.push_back(26); b.push_back(3); return b; }(),
       "inside a character run"},
      // clang-format on
  };
  // A run's count byte is one less than its cells: 74 gives 75 cells, the widest row allowed, and
  // 75 gives the 76 refused above.
  EXPECT_TRUE(content::check_screen(with({25, 74})).empty()) << "a row of exactly 75 cells is fine";
  {
    // Forty line codes lead to row 40, counting from 0, and ten more after the cell make up the
    // 50.
    std::vector<std::uint8_t> row_40(40, 24);
    row_40.push_back('x');
    row_40.insert(row_40.end(), 10, 24);
    EXPECT_TRUE(content::check_screen(row_40).empty()) << "row 40 is the last that may hold cells";
  }
  for (const auto& c : cases) {
    const auto faults = content::check_screen(c.block);
    ASSERT_FALSE(faults.empty()) << c.name;
    // A bad block may break more than one rule, so the expected message may stand anywhere in the
    // list.
    bool found = false;
    for (const auto& f : faults) found = found || f.find(c.fault) != std::string::npos;
    EXPECT_TRUE(found) << c.name << ": " << faults.front();
  }
}

// The limits are an argument of the check: count byte 79 makes 80 cells, which pass here and fail
// under the default limits, while 80 makes 81 and fails here too.
TEST(ScreenCheck, BoardScreensMayBeEightyCellsWideAndBlink) {
  const auto with = [](std::vector<std::uint8_t> head) {
    head.insert(head.end(), 50, 24);
    return head;
  };
  EXPECT_TRUE(content::check_screen(with({25, 79}), content::kBoardScreenLimits).empty());
  EXPECT_TRUE(content::check_screen(with({27, 'a'}), content::kBoardScreenLimits).empty());
  const auto wide = content::check_screen(with({25, 80}), content::kBoardScreenLimits);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_NE(wide.front().find("81 cells wide, more than 80"), std::string::npos) << wide.front();
  EXPECT_FALSE(content::check_screen(with({25, 79})).empty()) << "our own screen keeps to 75 cells";
}

}  // namespace
