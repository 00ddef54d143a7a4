// The text display's rules (text_display.h) against what a VGA shows: the
// CGA's 16 colours through the default text palette, the blink and cursor
// phases at their edges, the columns of each text mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/text_display.h"
#include "platform/vga.h"

namespace {

// The same 16 colours are looked for in two palettes, since text mode and mode 13h find a colour
// number's DAC entry in different ways.
TEST(TextDisplay, TheSixteenTextColoursAreTheCgaColours) {
  // 6-bit red, green, blue: the low-intensity colours at 2/3, brown with
  // half its green, the bright ones with 1/3 added.
  constexpr std::array<std::array<int, 3>, 16> kCga = {{{0, 0, 0},
                                                        {0, 0, 42},
                                                        {0, 42, 0},
                                                        {0, 42, 42},
                                                        {42, 0, 0},
                                                        {42, 0, 42},
                                                        {42, 21, 0},
                                                        {42, 42, 42},
                                                        {21, 21, 21},
                                                        {21, 21, 63},
                                                        {21, 63, 21},
                                                        {21, 63, 63},
                                                        {63, 21, 21},
                                                        {63, 21, 63},
                                                        {63, 63, 21},
                                                        {63, 63, 63}}};
  pc::VgaState text, graphics;
  pc::load_default_text_palette(text);
  pc::load_default_vga_palette(graphics);
  for (unsigned c = 0; c < 16; ++c) {
    // A text colour reaches its DAC entry through this mapping, so the entry may differ from c,
    // while a mode 13h pixel of value c uses entry c itself. Each entry takes three bytes, hence 3
    // * entry + k.
    const unsigned entry = pc::text_colour_dac_entry(c);
    for (unsigned k = 0; k < 3; ++k) {
      EXPECT_EQ(text.dac[3 * entry + k], kCga[c][k]) << "text colour " << c;
      EXPECT_EQ(graphics.dac[3 * c + k], kCga[c][k]) << "mode 13h entry " << c;
    }
  }
}

struct PhaseCase {
  std::uint64_t frame;
  // The two flags have opposite senses: blink_off is true while characters are hidden, cursor_on
  // while the cursor is shown. Frame 24 is 24 into the 32-frame period and 8 into the 16-frame
  // one, so both are hidden: true, false.
  bool blink_off, cursor_on;
};

class BlinkPhases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(BlinkPhases, FollowTheirPeriods) {
  EXPECT_EQ(pc::text_blink_off(GetParam().frame), GetParam().blink_off);
  EXPECT_EQ(pc::cursor_shown(0x0D, GetParam().frame), GetParam().cursor_on);
  EXPECT_FALSE(pc::cursor_shown(0x2D, GetParam().frame)) << "bit 5 turns the cursor off";
}

// Blinking characters: shown for frames 0-15, hidden 16-31 (32-frame
// period); the cursor: shown 0-7, hidden 8-15 (16-frame period).
INSTANTIATE_TEST_SUITE_P(Table, BlinkPhases,
                         ::testing::Values(PhaseCase{0, false, true}, PhaseCase{7, false, true},
                                           PhaseCase{8, false, false}, PhaseCase{15, false, false},
                                           PhaseCase{16, true, true}, PhaseCase{23, true, true},
                                           PhaseCase{24, true, false}, PhaseCase{31, true, false},
                                           PhaseCase{32, false, true}, PhaseCase{70086 * 32, false, true}),
                         [](const ::testing::TestParamInfo<PhaseCase>& param_info) {
                           // Test names must be unique within the suite, so a frame number can
                           // stand in the table once.
                           return "frame_" + std::to_string(param_info.param.frame);
                         });

TEST(TextDisplay, FortyColumnsInModes0And1EightyInTheOthers) {
  EXPECT_EQ(pc::text_columns(0), 40u);
  EXPECT_EQ(pc::text_columns(1), 40u);
  EXPECT_EQ(pc::text_columns(2), 80u);
  EXPECT_EQ(pc::text_columns(3), 80u);
  EXPECT_EQ(pc::text_columns(7), 80u);
}

// A cell is 9 pixels by 16 here, so column 2 of row 1 starts at pixel (18, 16). The checks take
// the scan lines just outside the cursor, 12 and 15, and the neighbouring cell as well as the
// cursor itself.
TEST(TextDisplay, TheCursorCoversItsScanLinesInTheRecordedPicture) {
  pc::DisplayState d;
  d.mode = 3;
  // Spaces have no lit dots, so a lit pixel can come from the cursor alone. Attribute 07h gives it
  // a grey foreground that shows against black.
  for (std::size_t i = 0; i < d.text.size(); i += 2) {
    d.text[i] = ' ';
    d.text[i + 1] = 0x07;
  }
  pc::VgaState vga;
  pc::load_default_text_palette(vga);
  d.dac = vga.dac;
  d.cursor_start = 13;
  d.cursor_end = 14;
  d.cursor_column = 2;
  d.cursor_row = 1;
  pc::RgbImage img;
  // Red alone is enough to tell the grey from black; a pure blue or green would read as unlit. The
  // image is captured by reference, so each call sees the latest rendering.
  auto lit = [&](unsigned x, unsigned y) { return img.rgb[3 * (y * 720 + x)] != 0; };
  d.frame = 7;
  pc::render_text(d, img);
  EXPECT_FALSE(lit(2 * 9, 16 + 12));
  EXPECT_TRUE(lit(2 * 9, 16 + 13));
  EXPECT_TRUE(lit(2 * 9 + 8, 16 + 14)) << "the ninth column too";
  EXPECT_FALSE(lit(2 * 9, 16 + 15));
  EXPECT_FALSE(lit(3 * 9, 16 + 13));
  // The image still holds the lit cursor of frame 7, so this rendering has to overwrite those
  // pixels with background.
  d.frame = 8;
  pc::render_text(d, img);
  EXPECT_FALSE(lit(2 * 9, 16 + 13)) << "off in the second half of its period";
}

// The canvas's RGBA pixels of a mode 13h picture are render_display's,
// pixel for pixel, with an opaque alpha: random pixels and palettes. (The
// page's text pictures come from its text page: tests/host/text_page_tests.)
TEST(GraphicsRgba, IsRenderDisplaysWithAnOpaqueAlpha) {
  // Fixed seeds make the same pictures in each run, so a failure can be repeated from the seed in
  // its message.
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    pc::DisplayState d;
    d.mode = 0x13;
    // DAC components have 6 bits, hence the mask; the pixels below keep all 8 and so can name any
    // of the 256 entries.
    for (auto& v : d.dac) v = static_cast<std::uint8_t>(random() & 63);
    for (auto& v : d.pixels) v = static_cast<std::uint8_t>(random());
    pc::RgbImage rgb;
    pc::render_display(d, rgb);
    ASSERT_EQ(rgb.width, pc::display_width(d.mode));
    ASSERT_EQ(rgb.height, pc::display_height(d.mode));
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(rgb.width) * static_cast<std::size_t>(rgb.height) * 4);
    pc::render_graphics_rgba_lines(d, rgba.data(), 0, rgb.height);
    for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
      const std::array<std::uint8_t, 4> want = {rgb.rgb[3 * i], rgb.rgb[3 * i + 1], rgb.rgb[3 * i + 2], 255};
      const std::array<std::uint8_t, 4> got = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
      ASSERT_EQ(got, want) << "pixel (" << i % 320 << ", " << i / 320 << "), seed " << seed;
    }
  }
}

// Lines of a picture made anew over another's: those lines are the new
// picture's, every other line stays the old one's; lines outside the
// picture are left alone.
TEST(GraphicsRgba, RendersOnlyItsLinesOverTheOldPicture) {
  pc::DisplayState before, after;
  before.mode = after.mode = 0x13;
  // Both pictures share one palette, so they differ through their pixel numbers alone.
  for (std::size_t i = 0; i < before.dac.size(); ++i) {
    before.dac[i] = after.dac[i] = static_cast<std::uint8_t>((i * 7) & 63);
  }
  // Neighbouring pixels change colour in the first picture but come in threes in the second, so
  // each line differs between the two and a line left in the wrong picture is noticed.
  for (std::size_t i = 0; i < before.pixels.size(); ++i) {
    before.pixels[i] = static_cast<std::uint8_t>(i);
    after.pixels[i] = static_cast<std::uint8_t>(i / 3);
  }
  const std::size_t line = 320 * 4;
  std::vector<std::uint8_t> old_picture(200 * line), new_picture(200 * line);
  pc::render_graphics_rgba_lines(before, old_picture.data(), 0, 200);
  pc::render_graphics_rgba_lines(after, new_picture.data(), 0, 200);
  ASSERT_NE(old_picture, new_picture);
  const struct { int top, bottom; } ranges[] = {{37, 150}, {0, 1}, {199, 200}, {-5, 3}, {190, 260}, {80, 80}};
  for (const auto& r : ranges) {
    std::vector<std::uint8_t> mixed = old_picture;
    pc::render_graphics_rgba_lines(after, mixed.data(), r.top, r.bottom);
    for (int y = 0; y < 200; ++y) {
      const auto& want = (y >= r.top && y < r.bottom) ? new_picture : old_picture;
      // The end is formed by adding to the pointer, because indexing mixed[(y + 1) * line] would
      // be out of range for y = 199, where it equals the vector's size.
      ASSERT_TRUE(std::equal(&mixed[y * line], &mixed[y * line] + line, &want[y * line]))
          << "lines [" << r.top << ", " << r.bottom << "), line " << y;
    }
  }
}

}  // namespace
