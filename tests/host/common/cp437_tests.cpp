// Code page 437 decoding and the text left on the terminal at the end.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "host/common/cp437.h"
#include "platform/display.h"

namespace {

// The C library's own table for the upper half, where it and the PC's
// character ROM agree (the lower 32 codes are controls there).
std::string iconv_cp437(std::uint8_t ch) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  // iconv_open reports failure as -1 cast to its handle type, not as null. The empty string
  // returned here also stands for a failed conversion below.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  char in[1] = {static_cast<char>(ch)};
  char out[8] = {};
  char* pin = in;
  char* pout = out;
  std::size_t in_left = 1, out_left = sizeof out;
  const std::size_t r = iconv(cd, &pin, &in_left, &pout, &out_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return {};
  // iconv lowers out_left by the bytes it writes: 0xB3 becomes three bytes of UTF-8, leaving 5 of
  // 8, so the length is 3.
  return std::string(out, sizeof out - out_left);
}

TEST(Cp437, UpperHalfAndPrintableAsciiMatchTheCLibrary) {
  // 'A' converts wherever the converter exists, so an empty result means there is nothing to
  // compare with.
  if (iconv_cp437('A').empty()) GTEST_SKIP() << "no CP437 converter in this C library";
  // The counter is an int because a std::uint8_t would wrap from 0xFF to 0 and never reach 0x100.
  for (int ch = 0x20; ch < 0x100; ++ch) {
    if (ch == 0x7F) continue;  // a control for the C library, a house for the ROM
    std::string ours;
    host::append_cp437_glyph(ours, static_cast<std::uint8_t>(ch));
    EXPECT_EQ(ours, iconv_cp437(static_cast<std::uint8_t>(ch))) << "code " << ch;
  }
}

TEST(Cp437, LowCodesAreTheRomsPictures) {
  struct Case {
    std::uint8_t ch;
    const char* utf8;
  };
  for (const Case& c : {Case{0x00, " "}, Case{0x01, "\u263A"}, Case{0x03, "\u2665"}, Case{0x0D, "\u266A"},
                        Case{0x10, "\u25BA"}, Case{0x18, "\u2191"}, Case{0x1F, "\u25BC"}, Case{0x7F, "\u2302"}}) {
    std::string out;
    host::append_cp437_glyph(out, c.ch);
    EXPECT_EQ(out, c.utf8) << "code " << int(c.ch);
  }
}

TEST(Cp437, ConsoleKeepsOnlyItsFourControls) {
  std::string out;
  // The first four codes come out unchanged; tab, escape and form feed come out as glyphs. 0x0D is
  // a control here but a note in the picture table above.
  for (std::uint8_t ch : {0x07, 0x08, 0x0A, 0x0D, 0x09, 0x1B, 0x0C}) host::append_console_char(out, ch);
  EXPECT_EQ(out, "\a\b\n\r\u25CB\u2190\u2640");
}

pc::DisplayState text_screen(std::uint8_t mode, const std::vector<std::string>& rows, int cursor_row) {
  pc::DisplayState d;
  d.mode = mode;
  const int columns = (mode == 1 || mode == 0) ? 40 : 80;
  for (std::size_t i = 0; i < d.text.size(); i += 2) {
    d.text[i] = ' ';
    d.text[i + 1] = 0x07;
  }
  // A cell is two bytes, character then attribute, so row 1 starts at byte 160 in 80 columns and
  // at byte 80 in 40. A string longer than the row would run on into the next one.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      d.text[2 * (r * columns + c)] = static_cast<std::uint8_t>(rows[r][c]);
  }
  d.cursor_row = static_cast<std::uint8_t>(cursor_row);
  return d;
}

TEST(FinalScreen, RowsDownToTheCursorTrimmed) {
  // Row 3 lies below the cursor and is dropped. The empty row 1 still gives its newline, and only
  // trailing blanks go, not the leading two.
  const auto d = text_screen(3, {"C:\\>bbstro", "", "  Coded \xB3 by us   ", "below the cursor"}, 2);
  EXPECT_EQ(host::final_screen_text(d), "C:\\>bbstro\n\n  Coded \u2502 by us\n");
}

TEST(FinalScreen, BlankCursorRowIsLeftForThePrompt) {
  const auto d = text_screen(3, {"credit line", ""}, 1);
  EXPECT_EQ(host::final_screen_text(d), "credit line\n");
}

TEST(FinalScreen, FullWidthRowAndFortyColumnModes) {
  const std::string full(80, 'x');
  EXPECT_EQ(host::final_screen_text(text_screen(3, {full}, 0)), full + "\n");
  // In 40 columns the second row starts at cell 40.
  const auto d = text_screen(1, {"first", "second"}, 1);
  EXPECT_EQ(host::final_screen_text(d), "first\nsecond\n");
}

TEST(FinalScreen, NothingForTheGraphicsMode) {
  auto d = text_screen(3, {"hidden"}, 0);
  // The text cells stay filled, so the mode alone must empty the result.
  d.mode = 0x13;
  EXPECT_EQ(host::final_screen_text(d), "");
}

TEST(FinalScreen, NulAndFfCellsCountAsBlanks) {
  auto d = text_screen(3, {"word"}, 0);
  // Cells 4 and 5 directly follow "word" in cells 0 to 3, so they would end the line if not
  // trimmed.
  d.text[2 * 4] = 0x00;
  d.text[2 * 5] = 0xFF;
  EXPECT_EQ(host::final_screen_text(d), "word\n");
}

}  // namespace
