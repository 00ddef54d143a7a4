// What the readers of a board's files make of good files: the ANSI screen
// laid out as a DOS ANSI driver draws it, the picture fitted to the screen
// and quantised, and the lines and the handle taken as they stand; and the
// one check that a text file is text at all, which lets real art through.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "content/ansi.h"
#include "content/board.h"
#include "content/lines.h"
#include "content/picture.h"
#include "content/screen.h"
#include "music/module_kinds.h"
#include "support/test_files.h"

namespace {

// ------------------------------------------------------------ ANSI screens

// A SAUCE record for an ANSI file of the given width; flags bit 0 is iCE colours.
std::string sauce(int width, std::uint8_t flags = 0) {
  std::string record(128, '\0');
  record.replace(0, 7, "SAUCE00");
  record[94] = 1;  // character
  record[95] = 1;  // ANSI
  record[96] = static_cast<char>(width & 0xFF);
  record[97] = static_cast<char>(width >> 8);
  record[105] = static_cast<char>(flags);
  return "\x1a" + record;
}

// Rows written as text with one attribute for a whole row segment: each
// expected row is a list of (text, attribute) pieces.
struct Piece {
  std::string text;
  std::uint8_t attribute;
};
using ExpectedRows = std::vector<std::vector<Piece>>;

content::ScreenRows rows_of(const ExpectedRows& expected) {
  content::ScreenRows rows;
  for (const auto& pieces : expected) {
    std::vector<content::Cell> row;
    for (const auto& piece : pieces)
      for (char c : piece.text) row.push_back({static_cast<std::uint8_t>(c), piece.attribute});
    rows.push_back(row);
  }
  return rows;
}

std::string cells_text(const content::ScreenRows& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (const auto& cell : row) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "%c%02X ",
                    cell.character >= 32 && cell.character < 127 ? cell.character : '?', cell.attribute);
      out += buffer;
    }
    out += "|\n";
  }
  return out;
}

struct AnsiCase {
  const char* name;
  std::string file;
  ExpectedRows rows;
};

class AnsiScreen : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiScreen, IsLaidOutAsTheAnsiDriverDrawsIt) {
  content::ScreenRows rows;
  std::string error;
  ASSERT_TRUE(content::parse_ansi_screen(GetParam().file, rows, error)) << error;
  EXPECT_EQ(rows, rows_of(GetParam().rows)) << "got:\n" << cells_text(rows);
}

const std::string kEighty(80, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiScreen,
    ::testing::Values(
        AnsiCase{"PlainTextInLightGrey", "AB", {{{"AB", 0x07}}}},
        AnsiCase{"BoldIsTheBrightForeground", "\x1b[1;33mX", {{{"X", 0x0E}}}},
        AnsiCase{"AnsiColoursBecomePcColours", "\x1b[31;44mR\x1b[32;46mG", {{{"R", 0x14}, {"G", 0x32}}}},
        AnsiCase{"BlinkSetsBitSeven", "\x1b[5;32mX", {{{"X", 0x82}}}},
        AnsiCase{"ReverseSwapsTheColours", "\x1b[7mX\x1b[27mY", {{{"X", 0x70}, {"Y", 0x07}}}},
        AnsiCase{"BrightCodesAndDimmedBrightBackgrounds", "\x1b[91mA\x1b[101mB", {{{"A", 0x0C}, {"B", 0x4C}}}},
        AnsiCase{"IceColoursShowBlinkAsItsDimBackground", "\x1b[5;41mX" + sauce(80, 1), {{{"X", 0x47}}}},
        AnsiCase{"ResetAndDefaults",
                 "\x1b[1;31mA\x1b[0mB\x1b[1m\x1b[22mC\x1b[36;45m\x1b[39;49mD",
                 {{{"A", 0x0C}, {"B", 0x07}, {"C", 0x07}, {"D", 0x07}}}},
        AnsiCase{"CursorPlacedLeavesBlackBlanksBefore", "\x1b[3;5HX", {{}, {}, {{"    ", 0x00}, {"X", 0x07}}}},
        AnsiCase{"CursorBackOverwrites", "ab\x1b[2DX", {{{"Xb", 0x07}}}},
        AnsiCase{"CursorUpAndForward",
                 "a\r\nb\x1b[A\x1b[2CX",
                 {{{"a", 0x07}, {"  ", 0x00}, {"X", 0x07}}, {{"b", 0x07}}}},
        AnsiCase{"SavedPositionIsRestored", "a\x1b[sbc\x1b[uX", {{{"aXc", 0x07}}}},
        AnsiCase{"TabGoesToTheNextEighth", "a\tb", {{{"a", 0x07}, {"       ", 0x00}, {"b", 0x07}}}},
        AnsiCase{"ClearScreenStartsAgainAtTheTop", "junk\r\nmore\x1b[2Jok", {{{"ok", 0x07}}}},
        AnsiCase{"EraseInABlueLineFillsItWithBlueBlanks", "\x1b[44m\x1b[K", {{{std::string(80, ' '), 0x17}}}},
        AnsiCase{"EraseOnBlackRemovesCells", "abcdef\x1b[3D\x1b[K", {{{"abc", 0x07}}}},
        AnsiCase{"TrailingBlanksOnBlackAreNoCells", "ab   \r\n", {{{"ab", 0x07}}}},
        AnsiCase{"EightyColumnsThenALineBreakIsOneRow", kEighty + "\r\ny", {{{kEighty, 0x07}}, {{"y", 0x07}}}},
        AnsiCase{"WithSauceTheEightyFirstColumnWraps", kEighty + "y" + sauce(80), {{{kEighty, 0x07}}, {{"y", 0x07}}}},
        AnsiCase{"BlanksBeyondTheEdgeWithoutSauceAreLetPass", kEighty + "   \r\nz", {{{kEighty, 0x07}}, {{"z", 0x07}}}},
        AnsiCase{"CtrlZEndsTheText", "a\x1a\x1b[31mnot text", {{{"a", 0x07}}}},
        AnsiCase{"CodePage437BytesAreGlyphs", "\xdb\xb0\x01", {{{"\xdb\xb0\x01", 0x07}}}},
        AnsiCase{"PrivateModesAreIgnored", "\x1b[?7ha\x1b[=3hb", {{{"ab", 0x07}}}}),
    [](const ::testing::TestParamInfo<AnsiCase>& param) { return std::string(param.param.name); });

TEST(AnsiScreenLimits, FortyOneRowsAndBlanksBelowThemAreTaken) {
  std::string file;
  for (int row = 1; row <= 41; ++row) file += "row " + std::to_string(row) + "\r\n";
  file += "\r\n   \r\n";
  content::ScreenRows rows;
  std::string error;
  ASSERT_TRUE(content::parse_ansi_screen(file, rows, error)) << error;
  ASSERT_EQ(rows.size(), 41u);
  EXPECT_EQ(rows[40], rows_of({{{"row 41", 0x07}}})[0]);
}

// ------------------------------------------------------------ text or not

struct TextCase {
  const char* name;
  std::string file;
  std::string fault;  // board_text_fault's refusal; "" when the file may be text
};

class BoardTextFile : public ::testing::TestWithParam<TextCase> {};

// The refusal is the same from the screen's, the lines' and the handle's
// readers, before any of them reads the text; what may be text goes on to
// the reader (the screens below are all good ones).
TEST_P(BoardTextFile, IsRefusedByTheOneCheckWhenItIsNoText) {
  const TextCase& c = GetParam();
  EXPECT_EQ(content::board_text_fault(c.file), c.fault);
  std::vector<std::uint8_t> block;
  std::vector<std::string> lines;
  std::string handle, screen_error, lines_error, handle_error;
  const bool screen_taken = content::board_screen(c.file, block, screen_error);
  if (c.fault.empty()) {
    EXPECT_TRUE(screen_taken) << screen_error;
    return;
  }
  EXPECT_FALSE(screen_taken);
  EXPECT_EQ(screen_error, c.fault);
  EXPECT_FALSE(content::board_lines(c.file, lines, lines_error));
  EXPECT_EQ(lines_error, c.fault);
  EXPECT_FALSE(content::board_handle(c.file, handle, handle_error));
  EXPECT_EQ(handle_error, c.fault);
}

const std::string kNoText = "not an ANSI text file (";
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}
// The start of a DOS program: "MZ", then its header's counts (last page 144
// bytes, 3 pages, no relocations, a header of 4 paragraphs...).
const std::string kDosProgram = bytes({'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xff, 0xff, 0, 0, 0xb8, 0});
// A SAUCE record of the common kind, with NULs in its unused fields, and a
// comment block before it.
// clang-format off
const std::string kSauceWithComment =
    std::string("\x1a" "COMNT") + std::string(64, ' ') + sauce(80).substr(1).replace(104, 1, 1, '\x01');
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardTextFile,
    ::testing::Values(
        TextCase{"Png", bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13}) + "IHDR",
                 kNoText + "it starts like a PNG picture)"},
        TextCase{"Gif87", "GIF87a\x40\x01\xc8\x00", kNoText + "it starts like a GIF picture)"},
        TextCase{"Gif89", "GIF89a\x40\x01\xc8\x00", kNoText + "it starts like a GIF picture)"},
        TextCase{"Jpeg", bytes({0xff, 0xd8, 0xff, 0xe0, 0, 0x10}) + "JFIF", kNoText + "it starts like a JPEG picture)"},
        TextCase{"ElfProgram", bytes({0x7f, 'E', 'L', 'F', 2, 1, 1, 0}), kNoText + "it starts like a Linux or Unix program)"},
        TextCase{"DosProgram", kDosProgram, kNoText + "it starts like a DOS or Windows program)"},
        // Its NUL only after a Ctrl-Z: told by the header all the same.
        TextCase{"DosProgramWithCtrlZFirst", bytes({'M', 'Z', 0x1a, 0, 1, 0}), kNoText + "it starts like a DOS or Windows program)"},
        TextCase{"Zip", bytes({'P', 'K', 3, 4, 20, 0, 0, 0}), kNoText + "it starts like a zip archive)"},
        TextCase{"EmptyZip", bytes({'P', 'K', 5, 6}) + std::string(18, '\0'), kNoText + "it starts like a zip archive)"},
        TextCase{"SpannedZip", bytes({'P', 'K', 7, 8, 'P', 'K', 3, 4}), kNoText + "it starts like a zip archive)"},
        TextCase{"NulInTheText", std::string("TiDE PooL\0\r\n", 12), kNoText + "it holds a NUL byte at offset 9, before any Ctrl-Z)"},
        TextCase{"NulFirst", std::string(4, '\0'), kNoText + "it holds a NUL byte at offset 0, before any Ctrl-Z)"},
        TextCase{"NulBeforeCtrlZAndSauce", std::string("art\0", 4) + sauce(80),
                 kNoText + "it holds a NUL byte at offset 3, before any Ctrl-Z)"},
        // Real art and text that looks a little like a signature pass.
        TextCase{"ArtWithSauce", "\x1b[1;33mTiDE PooL\x1b[0m\r\n\xdb\xdb\xb0" + sauce(80, 1), ""},
        TextCase{"ArtWithSauceAndComment", "\x1b[44m  \x1b[0mok" + kSauceWithComment, ""},
        TextCase{"NulsAfterCtrlZ", std::string("art\x1a\0\0\0junk", 11), ""},
        TextCase{"MzAsLetters", "MZ BBS\r\nMZ-80 users welcome\r\n", ""},
        TextCase{"GifAsLetters", "GIF88 files here\r\n", ""},
        TextCase{"PkAsLetters", "PKZIP 2.04g\r\n", ""},
        TextCase{"Cp437GlyphsFirst", "\xff\xd8 \x89PNG \x7f" "EL", ""},
        TextCase{"ControlGlyphsAreNoNul", "\x01\x02\x03\x04\x05 faces", ""},
        TextCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });
// clang-format on

// ------------------------------------------------------------ pictures

std::vector<std::uint8_t> filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
  return rgb;
}

std::uint8_t pixel(const std::vector<std::uint8_t>& block, int x, int y) {
  return block[content::kPixelsOffset + static_cast<std::size_t>(y) * 320 + x];
}

// The 8-bit colour of the palette entry at a pixel.
std::array<int, 3> colour_at(const std::vector<std::uint8_t>& block, int x, int y) {
  const std::size_t entry = content::kPaletteOffset + 3u * pixel(block, x, y);
  std::array<int, 3> c{};
  for (int k = 0; k < 3; ++k) c[k] = block[entry + k] << 2 | block[entry + k] >> 4;
  return c;
}

std::vector<std::uint8_t> quantised(int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::vector<std::uint8_t> block;
  std::string error;
  EXPECT_TRUE(content::picture_from_rgb(width, height, rgb, block, error)) << error;
  EXPECT_EQ(content::check_picture(block), std::vector<std::string>{});
  return block;
}

// A picture of a few flat colours that the VGA's 6 bits can show keeps each
// of them exactly, black on index 0 and none on 1 to 7.
TEST(BoardPicture, FewColoursAreKeptExactlyWithoutDithering) {
  std::vector<std::uint8_t> rgb = filled(320, 200, 0, 0, 0);
  // 255 and 170 are 6-bit 63 and 42 widened.
  const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 170, 0}, {0, 0, 255}, {255, 255, 170}};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int quadrant = (x >= 160) + 2 * (y >= 100);
      if ((x / 40 + y / 40) % 2 == 0) continue;  // a black checker between
      for (int k = 0; k < 3; ++k) rgb[(y * 320 + x) * 3 + k] = colours[quadrant][k];
    }
  const auto block = quantised(320, 200, rgb);
  ASSERT_FALSE(block.empty());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t* want = &rgb[(y * 320 + x) * 3];
      if (want[0] == 0 && want[1] == 0 && want[2] == 0) {
        ASSERT_EQ(pixel(block, x, y), 0) << x << "," << y;
        continue;
      }
      ASSERT_GE(pixel(block, x, y), content::kFirstPictureIndex) << x << "," << y;
      const auto got = colour_at(block, x, y);
      for (int k = 0; k < 3; ++k) ASSERT_EQ(got[k], want[k]) << x << "," << y;
    }
}

// Twice the size each way, every 2x2 block one colour: the same screen as
// the picture drawn at 320x200.
TEST(BoardPicture, ALargerPictureIsScaledDownToTheSameScreen) {
  std::vector<std::uint8_t> small(320 * 200 * 3), large(640 * 400 * 3);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t c[3] = {static_cast<std::uint8_t>(x * 4 % 256), static_cast<std::uint8_t>(y * 5 % 256),
                                 static_cast<std::uint8_t>((x + y) % 7 * 36)};
      for (int k = 0; k < 3; ++k) {
        small[(y * 320 + x) * 3 + k] = c[k];
        for (int d = 0; d < 4; ++d) large[((2 * y + d / 2) * 640 + 2 * x + d % 2) * 3 + k] = c[k];
      }
    }
  EXPECT_EQ(quantised(640, 400, large), quantised(320, 200, small));
}

// A picture of another shape keeps it: it fills the screen one way and is
// centred on black the other way.
struct Shape {
  int width, height;
  int content_width, content_height;  // what it covers on the screen, give or take a pixel
};

class BoardPictureShape : public ::testing::TestWithParam<Shape> {};

TEST_P(BoardPictureShape, KeepsItsShapeCentredOnBlack) {
  const Shape s = GetParam();
  const auto block = quantised(s.width, s.height, filled(s.width, s.height, 240, 240, 240));
  ASSERT_FALSE(block.empty());
  int left = 320, right = -1, top = 200, bottom = -1;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (pixel(block, x, y) != 0) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_NEAR(right - left + 1, s.content_width, 1);
  EXPECT_NEAR(bottom - top + 1, s.content_height, 1);
  EXPECT_LE(std::abs(left - (319 - right)), 1) << "centred across";
  EXPECT_LE(std::abs(top - (199 - bottom)), 1) << "centred down";
  const auto centre = colour_at(block, 160, 100);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], 240, 4);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BoardPictureShape,
                         ::testing::Values(Shape{640, 480, 267, 200}, Shape{320, 400, 160, 200},
                                           Shape{1280, 400, 320, 100}, Shape{321, 200, 320, 199}),
                         [](const ::testing::TestParamInfo<Shape>& param) {
                           return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
                         });

// The differences between an image's and the picture's mean colour over
// every 8x8 area, one for each area and component, sorted.
std::vector<double> area_errors(const std::vector<std::uint8_t>& rgb, const std::vector<std::array<int, 3>>& shown) {
  std::vector<double> errors;
  for (int by = 0; by < 200; by += 8)
    for (int bx = 0; bx < 320; bx += 8)
      for (int k = 0; k < 3; ++k) {
        double difference = 0;
        for (int y = by; y < by + 8; ++y)
          for (int x = bx; x < bx + 8; ++x) difference += shown[y * 320 + x][k] - rgb[(y * 320 + x) * 3 + k];
        errors.push_back(std::abs(difference) / 64);
      }
  std::sort(errors.begin(), errors.end());
  return errors;
}

// A picture of many colours spread through the colour cube is dithered: over
// an 8x8 area its mean colour stays far closer to the picture's than each
// pixel's nearest palette colour would keep it.
TEST(BoardPicture, ManyColoursAreDitheredToKeepTheirLocalMean) {
  std::vector<std::uint8_t> rgb(320 * 200 * 3);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      rgb[(y * 320 + x) * 3 + 0] = static_cast<std::uint8_t>(x * 255 / 319);
      rgb[(y * 320 + x) * 3 + 1] = static_cast<std::uint8_t>(y * 255 / 199);
      rgb[(y * 320 + x) * 3 + 2] = static_cast<std::uint8_t>(128 + 127 * std::sin(x * 0.29 + y * 0.17));
    }
  const auto block = quantised(320, 200, rgb);
  ASSERT_FALSE(block.empty());
  std::vector<std::array<int, 3>> dithered(64000), nearest(64000);
  std::vector<std::array<int, 3>> palette;
  for (int index = 0; index < 256; ++index) {
    if (index > 0 && index < content::kFirstPictureIndex) continue;
    std::array<int, 3> c{};
    for (int k = 0; k < 3; ++k) {
      const int v = block[content::kPaletteOffset + 3 * index + k];
      c[k] = v << 2 | v >> 4;
    }
    palette.push_back(c);
  }
  for (int i = 0; i < 64000; ++i) {
    dithered[i] = colour_at(block, i % 320, i / 320);
    int best = 1 << 30;
    for (const auto& c : palette) {
      int d = 0;
      for (int k = 0; k < 3; ++k) d += (c[k] - rgb[i * 3 + k]) * (c[k] - rgb[i * 3 + k]);
      if (d < best) best = d, nearest[i] = c;
    }
  }
  const auto with = area_errors(rgb, dithered), without = area_errors(rgb, nearest);
  const auto median = [](const std::vector<double>& e) { return e[e.size() / 2]; };
  const auto p90 = [](const std::vector<double>& e) { return e[e.size() * 9 / 10]; };
  EXPECT_LT(median(with), 0.5 * median(without)) << median(with) << " against " << median(without) << ", of 255";
  EXPECT_LT(p90(with), 6.0) << p90(without) << " without dithering, of 255";
}

// ------------------------------------------------------------ lines and handle

struct LinesCase {
  const char* name;
  std::string file;
  int line;           // 1 to 13: the line to look at
  std::string shown;  // what it must be
};

class BoardLines : public ::testing::TestWithParam<LinesCase> {};

std::string thirteen(const std::string& seventh, const std::string& end = "\n", const std::string& after = "") {
  std::string file;
  for (int n = 1; n <= 13; ++n) file += (n == 7 ? seventh : "line " + std::to_string(n)) + end;
  return file + after;
}

TEST_P(BoardLines, AreTakenAsTheyStand) {
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(content::parse_board_lines(GetParam().file, lines, error)) << error;
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[GetParam().line - 1], GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardLines,
    ::testing::Values(LinesCase{"Plain", thirteen("DooRZ"), 7, "DooRZ"},
                      LinesCase{"LeadingSpacesStay", thirteen("   centred"), 7, "   centred"},
                      LinesCase{"QuotesKeepTrailingSpaces", thirteen("\"  ReeF  \""), 7, "  ReeF  "},
                      LinesCase{"QuotesDoNotCount", thirteen("\"123456789012\""), 7, "123456789012"},
                      LinesCase{"OneQuoteIsACharacter", thirteen("\"5\" DiSK"), 7, "\"5\" DiSK"},
                      LinesCase{"EmptyLine", thirteen(""), 7, ""},
                      LinesCase{"CrLfLineEnds", thirteen("DooRZ", "\r\n"), 7, "DooRZ"},
                      LinesCase{"TwelveCharacters", thirteen("#!~ {}|\\`^_@"), 7, "#!~ {}|\\`^_@"},
                      LinesCase{"BlankLinesAfterTheLastAreIgnored", thirteen("x", "\n", "\n\n"), 13, "line 13"},
                      LinesCase{"NoLineEndAtTheEnd", thirteen("x").substr(0, thirteen("x").size() - 1), 13,
                                "line 13"}),
    [](const ::testing::TestParamInfo<LinesCase>& param) { return std::string(param.param.name); });

// Lines after the thirteenth count only up to the last that is not blank,
// however many there are: the count in the refusal is that line's number.
TEST(BoardLines, AreCountedUpToTheLastThatIsNotBlank) {
  const std::string blanks(1'000'000, '\n');
  const struct {
    std::string file;
    std::string error;  // "" when taken
  } cases[] = {
      {thirteen("x", "\n", blanks), ""},
      {thirteen("x", "\r\n", blanks + "  \n"), "1000014 lines, not 13"},
      {thirteen("x", "\n", "\n\nfifteen\n\n"), "16 lines, not 13"},
      {thirteen("x", "\n", blanks + "no line end"), "1000014 lines, not 13"},
      {thirteen("x", "\n", blanks + "\t\n"), "line 1000014: character 9 is not printable ASCII (32 to 126)"},
      {thirteen("x").substr(0, thirteen("x").find("line 13")), "12 lines, not 13"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    std::string error;
    EXPECT_EQ(content::parse_board_lines(c.file, lines, error), c.error.empty()) << error;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(lines.size(), c.error.empty() ? 13u : 0u);
  }
}

TEST(BoardHandle, IsEightCharactersTakenAsTheyStand) {
  const struct {
    std::string file, handle;
  } cases[] = {
      {"TiDE/iNK", "TiDE/iNK"},   {"TiDE/iNK\n", "TiDE/iNK"}, {"TiDE/iNK\r\n\r\n  \n", "TiDE/iNK"},
      {"# x  y #\n", "# x  y #"}, {"  ab cd ", "  ab cd "},   {"a'b\\/c\"d", "a'b\\/c\"d"},
  };
  for (const auto& c : cases) {
    std::string handle, error;
    EXPECT_TRUE(content::parse_board_handle(c.file, handle, error)) << c.file << ": " << error;
    EXPECT_EQ(handle, c.handle);
  }
}

}  // namespace

namespace {

// The music's kinds as the build read them (content/board_files.h, from
// src/music/module_kinds.cpp by cmake/board_files.cmake) are the C++ table's.
TEST(BoardFiles, MusicKindsAreTheTableOfModuleKinds) {
  std::string list = module_kind_list();
  for (std::size_t at = list.find(", "); at != std::string::npos; at = list.find(", ", at)) list.replace(at, 2, " ");
  EXPECT_EQ(std::string(content::kBoardModuleKinds), list);
  const content::BoardFileRow& music = content::kBoardFiles[static_cast<int>(content::BoardFile::module)];
  EXPECT_EQ(std::string(music.file), "music.*");
  EXPECT_TRUE(music.any_kind);
  for (const content::BoardFileRow& row : content::kBoardFiles) {
    if (&row != &music) {
      EXPECT_FALSE(row.any_kind) << row.file;
    }
  }
}

// The pages a sysop reads name every kind: docs/own-board.md in its table
// of kinds, a row "| `ext`, ... | name |" for each, and the README in the
// list the tools' messages give.
TEST(BoardFiles, TheDocsNameEveryKindOfMusic) {
  const std::string doc = test_files::read_file(SOURCE_ROOT "/docs/own-board.md");
  ASSERT_FALSE(doc.empty());
  for (const ModuleKind& kind : module_kinds()) {
    const std::string name = " | " + std::string(kind.name) + " |\n";
    std::size_t row_end = doc.find(name);
    ASSERT_NE(row_end, std::string::npos) << kind.name;
    const std::size_t row_start = doc.rfind('\n', row_end) + 1;
    const std::string row = doc.substr(row_start, row_end - row_start);
    EXPECT_NE(row.find("`" + std::string(kind.extension) + "`"), std::string::npos)
        << kind.extension << " is not in the row of " << kind.name << ": " << row;
  }
  // And no more: every extension in the doc's table is one of the table's.
  const std::size_t table = doc.find("| extension | kind |\n|---|---|\n");
  ASSERT_NE(table, std::string::npos);
  const std::string rows = doc.substr(table, doc.find("\n\n", table) - table);
  int named = 0;
  for (std::size_t at = rows.find('`'); at != std::string::npos; at = rows.find('`', at + 1)) {
    const std::size_t end = rows.find('`', at + 1);
    ASSERT_NE(end, std::string::npos);
    const std::string extension = rows.substr(at + 1, end - at - 1);
    EXPECT_NE(find_module_kind(extension), nullptr) << "docs/own-board.md names ." << extension << ", no kind";
    ++named;
    at = end;
  }
  EXPECT_EQ(named, static_cast<int>(module_kinds().size()));
  const std::string readme = test_files::read_file(SOURCE_ROOT "/README.md");
  std::string flat = readme;
  for (std::size_t at = flat.find('\n'); at != std::string::npos; at = flat.find('\n', at)) flat[at] = ' ';
  EXPECT_NE(flat.find(module_kind_list()), std::string::npos) << "README.md does not list " << module_kind_list();
}

}  // namespace
