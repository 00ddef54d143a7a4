// The dot layout: the font pixel test and lay out line, on a small font of
// the test's own (so every position can be worked out by hand) and on the
// BIOS's font.
#include "gfx/dot_text.h"

#include <gtest/gtest.h>

#include "assets/assets.h"
#include "gfx_fixture.h"
#include "platform/bios.h"
#include "platform/console.h"

namespace gfx_test {
namespace {

// A font with a few glyphs whose lit pixels are known:
//   'A' column 0 rows 0 and 7, column 2 row 3
//   'B' column 7 rows 0 and 1
//   'F' every pixel
//   '.' nothing lit (as the space)
struct TestFont {
  std::array<std::uint8_t, 256 * 8> bytes{};
  TestFont() {
    glyph('A')[0] = 0x80;
    glyph('A')[7] = 0x80;
    glyph('A')[3] = 0x20;
    glyph('B')[0] = 0x01;
    glyph('B')[1] = 0x01;
    for (int r = 0; r < 8; ++r) glyph('F')[r] = 0xFF;
  }
  std::uint8_t* glyph(char c) { return &bytes[8 * static_cast<std::uint8_t>(c)]; }
};

class DotTextTest : public GfxTest {
 protected:
  void use_test_font() { FontTable = font.bytes.data(); }
  std::array<int, 3> dac_entry(int i) const {
    return {machine.vga.dac[3 * i], machine.vga.dac[3 * i + 1], machine.vga.dac[3 * i + 2]};
  }
  TestFont font;
};

TEST_F(DotTextTest, FirstFontTestAsksTheBiosOnceAndKeepsTheTable) {
  ASSERT_EQ(FontTable, nullptr);
  (void)font_pixel_test('A', 0, 0);
  EXPECT_EQ(FontTable, pc::bios_get_font_8x8());
  use_test_font();
  EXPECT_TRUE(font_pixel_test('F', 0, 0));
  EXPECT_EQ(FontTable, font.bytes.data());  // not asked for again
}

TEST_F(DotTextTest, FontTestOutsideTheGlyphIsFalse) {
  use_test_font();
  const std::int16_t outside[][2] = {{8, 0}, {0, 8}, {-1, 3}, {3, -1}, {100, 100}};
  for (const auto& rc : outside) {
    EXPECT_FALSE(font_pixel_test('F', rc[0], rc[1])) << rc[0] << "," << rc[1];
  }
  EXPECT_TRUE(font_pixel_test('F', 7, 7));
}

TEST_F(DotTextTest, ColumnZeroIsTheMostSignificantBit) {
  use_test_font();
  font.glyph('C')[4] = 0x80;
  for (std::int16_t c = 0; c < 8; ++c) EXPECT_EQ(font_pixel_test('C', 4, c), c == 0) << c;
  font.glyph('C')[4] = 0x01;
  for (std::int16_t c = 0; c < 8; ++c) EXPECT_EQ(font_pixel_test('C', 4, c), c == 7) << c;
}

TEST_F(DotTextTest, LineBecomesDotsCharacterByCharacterColumnByColumnTopDown) {
  use_test_font();
  lay_out_line(str("AB"));
  const DotPosition expected[] = {{26, 170}, {26, 191}, {32, 179}, {73, 170}, {73, 173}};
  EXPECT_EQ(DotField.LastDot, 4);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(DotField.Pos[i].X, expected[i].X) << i;
    EXPECT_EQ(DotField.Pos[i].Y, expected[i].Y) << i;
    EXPECT_EQ(DotField.Active[i], 1) << i;
  }
  for (int i = 5; i < DotCapacity; ++i) ASSERT_EQ(DotField.Active[i], 0) << i;
}

TEST_F(DotTextTest, LeadingBlanksShiftTheLineByWholeCells) {
  use_test_font();
  lay_out_line(str("..A"));
  EXPECT_EQ(DotField.Pos[0].X, 3 * 26);
  EXPECT_EQ(DotField.LastDot, 2);
  // With the BIOS's font a leading space puts the first dot at 52 or more.
  FontTable = nullptr;
  lay_out_line(str(" No LaMeRZ"));
  EXPECT_GE(DotField.Pos[0].X, 52);
}

TEST_F(DotTextTest, TextWithoutLitPixelsClearsTheFlagsAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string_view text;
    bool bios_font;
  };
  const Case cases[] = {{"empty", "", false}, {"blank glyphs", "....", false}, {"spaces, BIOS font", "      ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bios_font) {
      FontTable = nullptr;
    } else {
      use_test_font();
    }
    std::fill(std::begin(DotField.Active), std::end(DotField.Active), 1);
    DotField.LastDot = 77;
    DotField.Pos[3] = {5, 6};
    DotField.Pos[512] = {-7, 400};
    set_dac_entry(1, 9, 9, 9);
    pc::set_random_seed(0);
    lay_out_line(str(c.text));
    EXPECT_EQ(pc::random_seed(), 1u);                         // exactly one draw
    EXPECT_EQ(dac_entry(1), (std::array<int, 3>{63, 0, 0}));  // the draw from seed 0 gives 0: red
    for (int i = 0; i < DotCapacity; ++i) ASSERT_EQ(DotField.Active[i], 0) << i;
    EXPECT_EQ(DotField.LastDot, 77);
    EXPECT_EQ(DotField.Pos[3].X, 5);
    EXPECT_EQ(DotField.Pos[3].Y, 6);
    EXPECT_EQ(DotField.Pos[512].X, -7);
    EXPECT_EQ(DotField.Pos[512].Y, 400);
  }
}

TEST_F(DotTextTest, DrawOfOnePaintsTheFlashColourBlue) {
  use_test_font();
  pc::set_random_seed(0x80000000u);  // the next seed is 80000001h: random 2 gives 1
  lay_out_line(str("A"));
  EXPECT_EQ(dac_entry(1), (std::array<int, 3>{0, 0, 63}));
}

TEST_F(DotTextTest, LineWithMoreLitPixelsThanTheStoreKeepsItsFirst513Dots) {
  use_test_font();
  lay_out_line(str("FFFFFFFFF"));  // 9 x 64 = 576 lit pixels
  EXPECT_EQ(DotField.LastDot, 512);
  for (int i = 0; i < DotCapacity; ++i) ASSERT_EQ(DotField.Active[i], 1) << i;
  // Dot 511: the eighth character's last pixel; dot 512: the ninth's first.
  EXPECT_EQ(DotField.Pos[511].X, 26 * 8 + 21);
  EXPECT_EQ(DotField.Pos[511].Y, 191);
  EXPECT_EQ(DotField.Pos[512].X, 26 * 9);
  EXPECT_EQ(DotField.Pos[512].Y, 170);
}

TEST_F(DotTextTest, ShorterLineLeavesTheSurplusDotsWhereTheyWereInactive) {
  use_test_font();
  lay_out_line(str("FF"));
  const DotPosition old100 = DotField.Pos[100];
  lay_out_line(str("AB"));
  EXPECT_EQ(DotField.LastDot, 4);
  EXPECT_EQ(DotField.Pos[100].X, old100.X);
  EXPECT_EQ(DotField.Pos[100].Y, old100.Y);
  EXPECT_EQ(DotField.Active[100], 0);
  EXPECT_EQ(DotField.Active[4], 1);
}

// Every line must hold the trigger dot and fit the store, or its course
// up the screen changes.
TEST_F(DotTextTest, EveryAdvertisementLineHoldsTheTriggerDotWithTheBiosFont) {
  for (int n = 0; n < 13; ++n) {
    SCOPED_TRACE(n + 1);
    lay_out_line(AdLines[n]);
    EXPECT_GE(DotField.LastDot, TriggerDot);
    EXPECT_LT(DotField.LastDot, 512);
    EXPECT_GE(DotField.Pos[TriggerDot].Y, 170);
    EXPECT_LE(DotField.Pos[TriggerDot].Y, 191);
  }
}

}  // namespace
}  // namespace gfx_test
