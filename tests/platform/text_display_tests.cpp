// The text display's rules (text_display.h) against what a VGA shows: the
// CGA's 16 colours through the default text palette, the blink and cursor
// phases at their edges, the columns of each text mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "platform/display.h"
#include "platform/text_display.h"
#include "platform/vga.h"

namespace {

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
    const unsigned entry = pc::text_colour_dac_entry(c);
    for (unsigned k = 0; k < 3; ++k) {
      EXPECT_EQ(text.dac[3 * entry + k], kCga[c][k]) << "text colour " << c;
      EXPECT_EQ(graphics.dac[3 * c + k], kCga[c][k]) << "mode 13h entry " << c;
    }
  }
}

struct PhaseCase {
  std::uint64_t frame;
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
                           return "frame_" + std::to_string(param_info.param.frame);
                         });

TEST(TextDisplay, FortyColumnsInModes0And1EightyInTheOthers) {
  EXPECT_EQ(pc::text_columns(0), 40u);
  EXPECT_EQ(pc::text_columns(1), 40u);
  EXPECT_EQ(pc::text_columns(2), 80u);
  EXPECT_EQ(pc::text_columns(3), 80u);
  EXPECT_EQ(pc::text_columns(7), 80u);
}

TEST(TextDisplay, TheCursorCoversItsScanLinesInTheRecordedPicture) {
  pc::DisplayState d;
  d.mode = 3;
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
  auto lit = [&](unsigned x, unsigned y) { return img.rgb[3 * (y * 720 + x)] != 0; };
  d.frame = 7;
  pc::render_text(d, img);
  EXPECT_FALSE(lit(2 * 9, 16 + 12));
  EXPECT_TRUE(lit(2 * 9, 16 + 13));
  EXPECT_TRUE(lit(2 * 9 + 8, 16 + 14)) << "the ninth column too";
  EXPECT_FALSE(lit(2 * 9, 16 + 15));
  EXPECT_FALSE(lit(3 * 9, 16 + 13));
  d.frame = 8;
  pc::render_text(d, img);
  EXPECT_FALSE(lit(2 * 9, 16 + 13)) << "off in the second half of its period";
}

// The canvas's RGBA pixels are render_display's, pixel for pixel, in every
// mode and phase: random cells (blinking ones and line-drawing characters
// among them), a random palette, the preset row scan, the cursor on and off.
struct RgbaCase {
  std::uint8_t mode;
  std::uint8_t preset_row_scan;
  std::uint8_t cursor_start;
  std::uint64_t frame;
};

class RgbaPixels : public ::testing::TestWithParam<RgbaCase> {};

TEST_P(RgbaPixels, AreRenderDisplaysWithAnOpaqueAlpha) {
  const RgbaCase& c = GetParam();
  std::mt19937 random(c.mode * 131 + c.preset_row_scan * 7 + c.cursor_start + static_cast<unsigned>(c.frame));
  pc::DisplayState d;
  d.mode = c.mode;
  d.preset_row_scan = c.preset_row_scan;
  d.cursor_start = c.cursor_start;
  d.cursor_end = 15;
  d.cursor_column = 5;
  d.cursor_row = 3;
  d.frame = c.frame;
  for (auto& v : d.dac) v = static_cast<std::uint8_t>(random() & 63);
  for (auto& v : d.pixels) v = static_cast<std::uint8_t>(random());
  for (std::size_t i = 0; i < d.text.size(); i += 2) {
    // A quarter of the cells line-drawing characters, all attributes.
    d.text[i] = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xC0 + random() % 32 : random());
    d.text[i + 1] = static_cast<std::uint8_t>(random());
  }
  pc::RgbImage rgb;
  pc::render_display(d, rgb);
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  pc::render_display_rgba(d, rgba, width, height);
  ASSERT_EQ(width, rgb.width);
  ASSERT_EQ(height, rgb.height);
  ASSERT_EQ(rgba.size(), rgb.rgb.size() / 3 * 4);
  for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
    const std::array<std::uint8_t, 4> want = {rgb.rgb[3 * i], rgb.rgb[3 * i + 1], rgb.rgb[3 * i + 2], 255};
    const std::array<std::uint8_t, 4> got = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
    ASSERT_EQ(got, want) << "pixel (" << i % static_cast<std::size_t>(width) << ", "
                         << i / static_cast<std::size_t>(width) << ")";
  }
}

// Frames 3 and 19: cursor and blink in their first and second halves.
INSTANTIATE_TEST_SUITE_P(Table, RgbaPixels,
                         ::testing::Values(RgbaCase{3, 0, 6, 3}, RgbaCase{3, 0, 6, 19}, RgbaCase{3, 5, 0, 3},
                                           RgbaCase{3, 15, 0x20, 11}, RgbaCase{1, 0, 6, 3}, RgbaCase{1, 9, 0, 19},
                                           RgbaCase{0x13, 0, 6, 3}));

// Lines of a picture made anew over another's: those lines are the new
// picture's, every other line stays the old one's.
TEST(RgbaLines, RenderOnlyTheirLinesOverTheOldPicture) {
  for (const std::uint8_t mode : {std::uint8_t{3}, std::uint8_t{0x13}}) {
    pc::DisplayState before, after;
    before.mode = after.mode = mode;
    for (std::size_t i = 0; i < before.dac.size(); ++i) {
      before.dac[i] = after.dac[i] = static_cast<std::uint8_t>((i * 7) & 63);
    }
    for (std::size_t i = 0; i < before.text.size(); ++i) {
      before.text[i] = static_cast<std::uint8_t>(i);
      after.text[i] = static_cast<std::uint8_t>(i * 3 + 1);
    }
    for (std::size_t i = 0; i < before.pixels.size(); ++i) {
      before.pixels[i] = static_cast<std::uint8_t>(i);
      after.pixels[i] = static_cast<std::uint8_t>(i / 3);
    }
    after.preset_row_scan = before.preset_row_scan = 5;
    std::vector<std::uint8_t> old_picture, new_picture;
    int width = 0, height = 0;
    pc::render_display_rgba(before, old_picture, width, height);
    pc::render_display_rgba(after, new_picture, width, height);
    ASSERT_EQ(width, pc::display_width(mode));
    ASSERT_EQ(height, pc::display_height(mode));
    ASSERT_NE(old_picture, new_picture);
    std::vector<std::uint8_t> mixed = old_picture;
    const int top = 37, bottom = 150;
    pc::render_display_rgba_lines(after, mixed.data(), top, bottom);
    const std::size_t line = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
      const auto& want = (y >= top && y < bottom) ? new_picture : old_picture;
      ASSERT_TRUE(std::equal(&mixed[y * line], &mixed[y * line] + line, &want[y * line]))
          << "mode " << int{mode} << ", line " << y;
    }
  }
}

}  // namespace

