// The text rasteriser (text_raster.h): the nine dots of a glyph's scan line
// with the ninth-column rule, and a scan line of cells in the caller's pixel
// format, widened in 40-column modes, touching its own pixels only.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text_raster.h"
#include "platform/vga.h"

namespace {

// Nine dots as text, '#' lit, '.' not; the leftmost first.
std::string dots_text(unsigned dots) {
  std::string s;
  for (int x = 8; x >= 0; --x) s += ((dots >> x) & 1) ? '#' : '.';
  return s;
}

struct DotsCase {
  std::uint8_t ch;
  unsigned scan;
  const char* dots;
};

class GlyphDots : public testing::TestWithParam<DotsCase> {};

// The line-drawing characters C0h-DFh carry their eighth column into the
// ninth, lit or not; every other character's ninth column is blank, its
// eighth lit or not (the shade B2h, the corner BFh just before the block).
TEST_P(GlyphDots, RepeatTheEighthColumnOnlyForTheLineDrawingCharacters) {
  const DotsCase& c = GetParam();
  EXPECT_EQ(dots_text(pc::text_glyph_dots(c.ch, c.scan)), c.dots);
}

INSTANTIATE_TEST_SUITE_P(Font, GlyphDots,
                         testing::Values(DotsCase{0xC4, 7, "#########"}, DotsCase{0xC3, 7, "...######"},
                                         DotsCase{0xC0, 0, "...##...."}, DotsCase{0xDA, 7, "...######"},
                                         DotsCase{0xDB, 3, "#########"}, DotsCase{0xDF, 0, "#########"},
                                         DotsCase{0xDF, 8, "........."}, DotsCase{0xBF, 7, "#####...."},
                                         DotsCase{0xB2, 0, "##.###.#."}, DotsCase{0xB3, 3, "...##...."}),
                         [](const testing::TestParamInfo<DotsCase>& p) {
                           return "char_" + std::to_string(p.param.ch) + "_scan_" + std::to_string(p.param.scan);
                         });

// A text screen's row 1 (scan lines 16-31): a horizontal line (C4h) in
// yellow on blue, the shade B2h the same, a blinking C4h, then spaces.
std::array<std::uint8_t, 8192> sample_text() {
  std::array<std::uint8_t, 8192> text{};
  for (std::size_t i = 0; i < text.size(); i += 2) {
    text[i] = ' ';
    text[i + 1] = 0x07;
  }
  const std::uint8_t cells[] = {0xC4, 0x1E, 0xB2, 0x1E, 0xC4, 0x9E};
  std::memcpy(&text[2 * 80], cells, sizeof cells);  // 80 columns
  std::memcpy(&text[2 * 40], cells, sizeof cells);  // 40 columns
  return text;
}

// Colour numbers as pixels, so that a pixel tells which colour it has.
constexpr std::array<std::uint8_t, 16> kColourNumbers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The colours a scan line's first cells show, as text (one colour number in
// hex a pixel), `cells` cells of `width` pixels.
std::string line_colours(const std::vector<std::uint8_t>& line, unsigned cells, unsigned width) {
  std::string s;
  for (unsigned i = 0; i < cells * width; ++i) s += "0123456789ABCDEF"[line[i] & 15];
  return s;
}

struct LineCase {
  const char* name;
  unsigned columns;
  unsigned scan;
  bool blink_off;
  const char* colours;  // the first three cells' pixels
};

class TextLine : public testing::TestWithParam<LineCase> {};

TEST_P(TextLine, ShowsEachCellsDotsInItsColoursWidenedToItsWidth) {
  const LineCase& c = GetParam();
  const auto text = sample_text();
  pc::TextLook look;
  look.blink_off = c.blink_off;
  std::vector<std::uint8_t> line(pc::kTextPictureWidth);
  pc::raster_text_line(text, c.columns, look, kColourNumbers, 16 + c.scan, line.data());
  const unsigned width = pc::kTextPictureWidth / c.columns;
  EXPECT_EQ(line_colours(line, 3, width), c.colours);
  for (unsigned x = 3 * width; x < pc::kTextPictureWidth; ++x) ASSERT_EQ(line[x], 0) << "pixel " << x;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cells, TextLine,
    testing::Values(LineCase{"the_line", 80, 7, false, "EEEEEEEEE" "1EEE1EEE1" "EEEEEEEEE"},
                    LineCase{"above_the_line", 80, 6, false, "111111111" "EE1EEE1E1" "111111111"},
                    LineCase{"blinking_cell_hidden", 80, 7, true, "EEEEEEEEE" "1EEE1EEE1" "111111111"},
                    LineCase{"forty_columns", 40, 7, false,
                             "EEEEEEEEEEEEEEEEEE" "11EEEEEE11EEEEEE11" "EEEEEEEEEEEEEEEEEE"}),
    [](const testing::TestParamInfo<LineCase>& p) { return p.param.name; });
// clang-format on

// The cursor lights its whole cell on its scan lines, the ninth column too,
// over a character whose dots are not lit there.
TEST(TextLine, TheCursorLightsItsWholeCellOnItsScanLines) {
  const auto text = sample_text();
  const pc::TextLook look = pc::text_look(0, 6, 7, 1, 1);  // scan lines 6-7 of row 1, column 1
  ASSERT_TRUE(look.cursor_on);
  std::vector<std::uint8_t> line(pc::kTextPictureWidth);
  // clang-format off
  const struct {
    unsigned scan;
    const char* colours;
  } lines[] = {{5, "111111111" "1EEE1EEE1" "111111111"}, {6, "111111111" "EEEEEEEEE" "111111111"},
               {7, "EEEEEEEEE" "EEEEEEEEE" "EEEEEEEEE"}, {8, "111111111" "EE1EEE1E1" "111111111"}};
  // clang-format on
  for (const auto& l : lines) {
    pc::raster_text_line(text, 80, look, kColourNumbers, 16 + l.scan, line.data());
    EXPECT_EQ(line_colours(line, 3, 9), l.colours) << "scan line " << l.scan;
  }
  const pc::TextLook off = pc::text_look(8, 6, 7, 1, 1);  // its blink's second half
  EXPECT_FALSE(off.cursor_on);
  pc::raster_text_line(text, 80, off, kColourNumbers, 16 + 6, line.data());
  // clang-format off
  EXPECT_EQ(line_colours(line, 3, 9), "111111111" "EE1EEE1E1" "111111111");
  // clang-format on
}

// A scan line writes its 720 pixels and nothing on either side, in every
// pixel format and width.
template <typename Pixel>
void expect_line_stays_in_bounds(unsigned columns, const std::array<Pixel, 16>& colours) {
  constexpr std::uint8_t kGuard = 0xA5;
  const std::size_t bytes = std::size_t{pc::kTextPictureWidth} * sizeof(Pixel);
  std::vector<std::uint8_t> buffer(bytes + 2 * 64, kGuard);
  const auto text = sample_text();
  pc::raster_text_line(text, columns, pc::TextLook{}, colours, 16 + 7, buffer.data() + 64);
  for (std::size_t i = 0; i < 64; ++i) {
    ASSERT_EQ(buffer[i], kGuard) << "byte " << i << " before the line";
    ASSERT_EQ(buffer[64 + bytes + i], kGuard) << "byte " << i << " after the line";
  }
  // The last pixel is the last cell's: a space in colour 0 (black).
  const Pixel last = colours[0];
  EXPECT_EQ(std::memcmp(buffer.data() + 64 + bytes - sizeof(Pixel), &last, sizeof(Pixel)), 0);
}

TEST(TextLine, WritesItsOwnPixelsOnly) {
  pc::VgaState vga;
  pc::load_default_text_palette(vga);
  const std::array<pc::Rgb, 16> rgb = pc::text_colours_rgb(vga.dac);
  std::array<std::uint32_t, 16> packed{};
  for (unsigned c = 0; c < 16; ++c) packed[c] = 0xFF000000u | (c * 0x111111u);
  for (const unsigned columns : {80u, 40u}) {
    SCOPED_TRACE(columns);
    expect_line_stays_in_bounds(columns, rgb);
    expect_line_stays_in_bounds(columns, packed);
    expect_line_stays_in_bounds(columns, kColourNumbers);
  }
}

// The 16 text colours of the default text palette in 8 bits: the CGA's,
// with brown's half green.
TEST(TextColours, OfTheDefaultTextPaletteAreTheCgasInEightBits) {
  pc::VgaState vga;
  pc::load_default_text_palette(vga);
  const std::array<pc::Rgb, 16> colours = pc::text_colours_rgb(vga.dac);
  // clang-format off
  constexpr std::uint8_t kWant[16][3] = {
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
  // clang-format on
  for (unsigned c = 0; c < 16; ++c) {
    EXPECT_EQ(colours[c].r, kWant[c][0]) << "colour " << c;
    EXPECT_EQ(colours[c].g, kWant[c][1]) << "colour " << c;
    EXPECT_EQ(colours[c].b, kWant[c][2]) << "colour " << c;
  }
}

}  // namespace
