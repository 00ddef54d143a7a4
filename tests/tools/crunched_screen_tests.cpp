// The crunched screen decoder, case by case: each case decodes a short block
// into a buffer prefilled with a marker and names the cells it expects.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "textmode/crunched_screen.h"

namespace {

constexpr std::uint8_t kMarker = 0xEE;  // what the buffer holds before a decode

struct ExpectedCell {
  std::size_t index;  // cell number: row * 80 + column
  std::uint8_t character, attribute;
};

struct DecodeCase {
  std::string name;
  std::vector<std::uint8_t> block;
  std::uint16_t length;             // bytes passed; may be less than block holds
  std::size_t destination_size;     // bytes of the destination
  std::vector<ExpectedCell> cells;  // cells that must hold these values
  std::size_t written_cells;        // how many cells differ from the marker in all
};

std::vector<std::uint8_t> run(std::vector<std::uint8_t> block, std::uint16_t length, std::size_t size) {
  std::vector<std::uint8_t> buffer(size + 64, kMarker);  // a guard zone beyond the destination
  block.resize(block.size() + 8, 'X');                   // bytes beyond the length that must not be read
  decode_crunched_screen(block.data(), buffer.data(), length, size);
  return buffer;
}

std::vector<ExpectedCell> run_of(std::size_t first, std::size_t count, std::uint8_t character,
                                 std::uint8_t attribute) {
  std::vector<ExpectedCell> cells;
  for (std::size_t i = 0; i < count; ++i) cells.push_back({first + i, character, attribute});
  return cells;
}

std::vector<DecodeCase> cases() {
  std::vector<DecodeCase> all = {
      {"length zero writes nothing", {'A', 'B'}, 0, 8000, {}, 0},
      {"literals fill from the top left in black on black",
       {'H', 'i', '!'},
       3,
       8000,
       {{0, 'H', 0}, {1, 'i', 0}, {2, '!', 0}},
       3},
      {"foreground 5 and background 4 give attribute 45h", {5, 20, 0x2A}, 3, 8000, {{0, 0x2A, 0x45}}, 1},
      {"colour codes keep the blink bit; a second toggle clears it",
       {27, 3, 'a', 17, 'b', 27, 'c'},
       7,
       8000,
       {{0, 'a', 0x83}, {1, 'b', 0x93}, {2, 'c', 0x13}},
       3},
      {"a space run of count 0 writes one space", {7, 25, 0, 'z'}, 4, 8000, {{0, ' ', 7}, {1, 'z', 7}}, 2},
      {"two line codes leave a row untouched", {'a', 24, 24, 'b'}, 4, 8000, {{0, 'a', 0}, {160, 'b', 0}}, 2},
      {"28 to 31 do nothing and take one byte", {28, 29, 30, 31, 'q'}, 5, 8000, {{0, 'q', 0}}, 1},
      {"a control character in a character run is a character", {26, 1, 24}, 3, 8000, {{0, 24, 0}, {1, 24, 0}}, 2},
      {"a block cut after a run code stops there", {'a', 25}, 2, 8000, {{0, 'a', 0}}, 1},
      {"a block cut after a character run's count stops there", {'a', 26, 3}, 3, 8000, {{0, 'a', 0}}, 1},
      {"cells beyond the destination are dropped", {26, 9, 'w'}, 3, 8, run_of(0, 4, 'w', 0), 4},
      {"an odd destination size drops the cell that would straddle it",
       {'a', 'b', 'c'},
       3,
       5,
       {{0, 'a', 0}, {1, 'b', 0}},
       2},
      {"a row that starts past the destination writes nothing", {24, 'x'}, 2, 160, {}, 0},
  };
  // 256 cells of a character, running on through row 0 into rows 1 to 3.
  all.push_back({"a character run of count 255 writes 256 cells into the next rows",
                 {14, 26, 255, 0xDB, 'e'},
                 5,
                 8000,
                 run_of(0, 256, 0xDB, 14),
                 257});
  all.back().cells.push_back({256, 'e', 14});
  // A line code after an overlong row goes to the old row start + 160: the
  // next row's cells overwrite the overflow.
  all.push_back({"a line code after overflow overwrites the overflow",
                 {26, 84, '-', 24, 'N'},
                 5,
                 8000,
                 {{79, '-', 0}, {80, 'N', 0}, {81, '-', 0}, {84, '-', 0}, {85, kMarker, kMarker}},
                 85});
  return all;
}

TEST(CrunchedScreenDecoder, DecodesEachCodeAsTheEncodingDefines) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    const auto buffer = run(c.block, c.length, c.destination_size);
    for (const auto& cell : c.cells) {
      EXPECT_EQ(buffer[cell.index * 2], cell.character) << "character of cell " << cell.index;
      EXPECT_EQ(buffer[cell.index * 2 + 1], cell.attribute) << "attribute of cell " << cell.index;
    }
    std::size_t written = 0;
    for (std::size_t i = 0; i + 1 < buffer.size(); i += 2)
      written += buffer[i] != kMarker || buffer[i + 1] != kMarker;
    EXPECT_EQ(written, c.written_cells);
    for (std::size_t i = c.destination_size; i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], kMarker) << "byte " << i << " beyond the destination was written";
  }
}

}  // namespace
