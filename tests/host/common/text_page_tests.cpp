// The window's text page: the same pixels as the display's own text
// rendering at every preset row scan, and drawn again only when what it
// shows changes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "host/common/text_page.h"
#include "platform/display.h"
#include "platform/vga.h"

namespace {

std::uint32_t pack(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
}

std::array<std::uint32_t, 256> packed_dac(const pc::DisplayState& d) {
  std::array<std::uint32_t, 256> out{};
  for (int i = 0; i < 256; ++i) {
    out[static_cast<std::size_t>(i)] =
        pack(pc::dac_to_8bit(d.dac[3 * i]), pc::dac_to_8bit(d.dac[3 * i + 1]), pc::dac_to_8bit(d.dac[3 * i + 2]));
  }
  return out;
}

// A text frame with every character and attribute somewhere on its 27
// rows, line-drawing characters and blinking cells included.
std::unique_ptr<pc::DisplayState> busy_text_frame() {
  auto d = std::make_unique<pc::DisplayState>();
  d->mode = 3;
  pc::VgaState vga;
  pc::load_default_text_palette(vga);
  d->dac = vga.dac;
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < d->text.size(); i += 2) {
    seed = seed * 1103515245u + 12345u;
    d->text[i] = static_cast<std::uint8_t>(seed >> 16);
    d->text[i + 1] = static_cast<std::uint8_t>(seed >> 24);
  }
  return d;
}

// Pixels of the page's visible lines that differ from the display's own
// rendering of the frame (the first one reported).
int mismatches(const host::TextPage& page, const pc::DisplayState& d) {
  pc::RgbImage want;
  pc::render_text(d, want);
  EXPECT_EQ(want.width, host::TextPage::kWidth);
  EXPECT_EQ(want.height, host::TextPage::kVisibleLines);
  const std::uint32_t* got = page.visible(d);
  int wrong = 0;
  for (int i = 0; i < want.width * want.height; ++i) {
    const std::uint8_t* p = &want.rgb[static_cast<std::size_t>(3 * i)];
    if (got[i] != pack(p[0], p[1], p[2]) && wrong++ == 0) {
      ADD_FAILURE() << "first difference at x " << i % want.width << ", y " << i / want.width;
    }
  }
  return wrong;
}

struct PageCase {
  std::string name;
  std::uint8_t mode, preset, cursor_start, cursor_end, cursor_row, cursor_column;
  std::uint64_t frame;
};

class TextPageMatches : public testing::TestWithParam<PageCase> {};

TEST_P(TextPageMatches, TheDisplaysOwnTextRendering) {
  const PageCase& c = GetParam();
  auto d = busy_text_frame();
  d->mode = c.mode;
  d->preset_row_scan = c.preset;
  d->cursor_start = c.cursor_start;
  d->cursor_end = c.cursor_end;
  d->cursor_row = c.cursor_row;
  d->cursor_column = c.cursor_column;
  d->frame = c.frame;
  host::TextPage page;
  page.update(*d, packed_dac(*d));
  EXPECT_EQ(mismatches(page, *d), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextPageMatches,
                         testing::Values(PageCase{"top", 3, 0, 0x20, 0, 0, 0, 0},
                                         PageCase{"one_line_up", 3, 1, 0x20, 0, 0, 0, 0},
                                         PageCase{"fifteen_lines_up", 3, 15, 0x20, 0, 0, 0, 3},
                                         PageCase{"a_whole_row_up", 3, 16, 0x20, 0, 0, 0, 0},
                                         PageCase{"highest_preset", 3, 31, 0x20, 0, 0, 0, 0},
                                         PageCase{"blink_off_phase", 3, 4, 0x20, 0, 0, 0, 16},
                                         PageCase{"cursor_shown", 3, 0, 12, 13, 24, 79, 0},
                                         PageCase{"cursor_in_its_off_phase", 3, 0, 12, 13, 24, 79, 8},
                                         PageCase{"cursor_on_the_26th_row", 3, 9, 0, 15, 25, 3, 0},
                                         PageCase{"forty_columns", 1, 5, 6, 7, 2, 39, 0}),
                         [](const testing::TestParamInfo<PageCase>& param) { return param.param.name; });

// The page's pixels in the browser canvas's packing (red, green, blue, 255
// in memory order, as the page host packs its DAC) are render_display's in
// every text mode and phase: random cells (blinking ones and line-drawing
// characters among them), a random palette, the preset row scan, the cursor
// on and off.
struct CanvasCase {
  std::uint8_t mode;
  std::uint8_t preset_row_scan;
  std::uint8_t cursor_start;
  std::uint64_t frame;
};

class CanvasPixels : public testing::TestWithParam<CanvasCase> {};

TEST_P(CanvasPixels, AreRenderDisplaysWithAnOpaqueAlpha) {
  const CanvasCase& c = GetParam();
  std::mt19937 random(c.mode * 131 + c.preset_row_scan * 7 + c.cursor_start + static_cast<unsigned>(c.frame));
  auto d = std::make_unique<pc::DisplayState>();
  d->mode = c.mode;
  d->preset_row_scan = c.preset_row_scan;
  d->cursor_start = c.cursor_start;
  d->cursor_end = 15;
  d->cursor_column = 5;
  d->cursor_row = 3;
  d->frame = c.frame;
  for (auto& v : d->dac) v = static_cast<std::uint8_t>(random() & 63);
  for (std::size_t i = 0; i < d->text.size(); i += 2) {
    // A quarter of the cells line-drawing characters, all attributes.
    d->text[i] = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xC0 + random() % 32 : random());
    d->text[i + 1] = static_cast<std::uint8_t>(random());
  }
  std::array<std::uint32_t, 256> canvas_dac{};
  for (std::size_t i = 0; i < canvas_dac.size(); ++i) {
    const std::uint8_t rgba[4] = {pc::dac_to_8bit(d->dac[3 * i]), pc::dac_to_8bit(d->dac[3 * i + 1]),
                                  pc::dac_to_8bit(d->dac[3 * i + 2]), 255};
    std::memcpy(&canvas_dac[i], rgba, 4);
  }
  host::TextPage page;
  ASSERT_TRUE(page.update(*d, canvas_dac));
  pc::RgbImage rgb;
  pc::render_display(*d, rgb);
  ASSERT_EQ(rgb.width, host::TextPage::kWidth);
  ASSERT_EQ(rgb.height, host::TextPage::kVisibleLines);
  const auto* got_bytes = reinterpret_cast<const std::uint8_t*>(page.visible(*d));
  for (std::size_t i = 0; i < rgb.rgb.size() / 3; ++i) {
    const std::array<std::uint8_t, 4> want = {rgb.rgb[3 * i], rgb.rgb[3 * i + 1], rgb.rgb[3 * i + 2], 255};
    const std::array<std::uint8_t, 4> got = {got_bytes[4 * i], got_bytes[4 * i + 1], got_bytes[4 * i + 2],
                                             got_bytes[4 * i + 3]};
    ASSERT_EQ(got, want) << "pixel (" << i % 720 << ", " << i / 720 << ")";
  }
}

// Frames 3 and 19: cursor and blink in their first and second halves.
INSTANTIATE_TEST_SUITE_P(Table, CanvasPixels,
                         testing::Values(CanvasCase{3, 0, 6, 3}, CanvasCase{3, 0, 6, 19}, CanvasCase{3, 5, 0, 3},
                                         CanvasCase{3, 15, 0x20, 11}, CanvasCase{1, 0, 6, 3},
                                         CanvasCase{1, 9, 0, 19}));

TEST(TextPage, IsDrawnAgainOnlyWhenWhatItShowsChangesAndThenMatches) {
  auto d = busy_text_frame();
  for (std::size_t i = 1; i < d->text.size(); i += 2) d->text[i] &= 0x7F;  // nothing blinks
  d->cursor_start = 0x20;                                                  // no cursor
  host::TextPage page;
  auto dac = packed_dac(*d);
  EXPECT_TRUE(page.update(*d, dac));
  d->preset_row_scan = 7;
  d->frame = 16;  // another blink and cursor phase: nothing on the page shows them
  EXPECT_FALSE(page.update(*d, dac));
  struct Step {
    const char* what;
    void (*change)(pc::DisplayState&);
  };
  const Step steps[] = {
      {"a character on the 2nd row", [](pc::DisplayState& f) { f.text[2 * 81] ^= 1; }},
      {"a character on the 27th row", [](pc::DisplayState& f) { f.text[2 * (26 * 80 + 3)] ^= 0x41; }},
      {"the cursor appears", [](pc::DisplayState& f) { f.cursor_start = 12, f.cursor_end = 13, f.cursor_row = 5; }},
      {"the cursor moves", [](pc::DisplayState& f) { f.cursor_row = 25, f.cursor_column = 4; }},
      {"the cursor blinks off", [](pc::DisplayState& f) { f.frame = 24; }},
      {"a blinking cell in its off phase", [](pc::DisplayState& f) { f.text[2 * 100 + 1] |= 0x80; }},
      {"the cursor on again", [](pc::DisplayState& f) { f.frame = 32; }},
      {"forty columns", [](pc::DisplayState& f) { f.mode = 1; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(*d);
    EXPECT_TRUE(page.update(*d, dac));
    EXPECT_EQ(mismatches(page, *d), 0);
  }
  dac[7] = 0;  // the colour of text attribute 7
  EXPECT_TRUE(page.update(*d, dac));
  EXPECT_FALSE(page.update(*d, dac));
}

TEST(TextPage, ANewBlinkPhaseRedrawsOnlyTheRowsWithBlinkingCells) {
  auto d = busy_text_frame();
  for (std::size_t i = 1; i < d->text.size(); i += 2) d->text[i] &= 0x7F;
  d->text[2 * (3 * 80 + 7) + 1] |= 0x80;    // row 3
  d->text[2 * (26 * 80 + 79) + 1] |= 0x80;  // row 26, its last cell
  d->cursor_start = 0x20;
  d->frame = 0;
  host::TextPage page;
  const auto dac = packed_dac(*d);
  ASSERT_TRUE(page.update(*d, dac));
  for (const std::uint64_t frame : {16u, 32u, 48u}) {  // off, on, off
    d->frame = frame;
    SCOPED_TRACE(frame);
    ASSERT_TRUE(page.update(*d, dac));
    EXPECT_EQ(mismatches(page, *d), 0);
    for (unsigned row = 0; row < page.rows_drawn().size(); ++row) {
      EXPECT_EQ(page.rows_drawn()[row], row == 3 || row == 26) << "row " << row;
    }
  }
}

// The text moved a row up or down, as the scroller's window copy moves it,
// with the vacated row filled anew.
std::unique_ptr<pc::DisplayState> moved_by_a_row(const pc::DisplayState& d, int by, std::uint8_t fill) {
  auto next = std::make_unique<pc::DisplayState>(d);
  for (int row = 0; row < 27; ++row) {
    const int from = row + by;
    for (int i = 0; i < 160; ++i) {
      next->text[static_cast<std::size_t>(row * 160 + i)] =
          from >= 0 && from < 27 ? d.text[static_cast<std::size_t>(from * 160 + i)]
                                 : static_cast<std::uint8_t>(i % 2 ? 0x1E : fill + i / 2);
    }
  }
  return next;
}

TEST(TextPage, RowsThatOnlyMovedAreMovedNotDrawnAndThePageMatches) {
  for (const int by : {1, -1}) {
    SCOPED_TRACE(by);
    auto d = busy_text_frame();
    for (std::size_t i = 1; i < d->text.size(); i += 2) d->text[i] &= 0x7F;
    d->cursor_start = 12;
    d->cursor_end = 13;
    d->cursor_row = 10;
    d->cursor_column = 5;
    host::TextPage page;
    const auto dac = packed_dac(*d);
    ASSERT_TRUE(page.update(*d, dac));
    auto next = moved_by_a_row(*d, by, 'A');
    ASSERT_TRUE(page.update(*next, dac));
    EXPECT_EQ(page.moved_by(), by);
    // Drawn: the new row, the cursor's row, and the row that moved away
    // from under the cursor.
    const unsigned vacated = by > 0 ? 26 : 0, left = static_cast<unsigned>(10 - by);
    for (unsigned row = 0; row < 27; ++row) {
      const bool drawn = row == vacated || row == 10 || row == left;
      EXPECT_EQ(page.rows_drawn()[row], drawn) << "row " << row;
      EXPECT_EQ(page.rows_moved()[row], !drawn) << "row " << row;
    }
    for (const std::uint8_t preset : {0, 31}) {
      next->preset_row_scan = preset;
      EXPECT_EQ(mismatches(page, *next), 0) << "preset " << int(preset);
    }
    // Moved again while the blinking cells change phase: those rows are
    // drawn anew.
    next->text[2 * (20 * 80 + 3) + 1] |= 0x80;
    ASSERT_TRUE(page.update(*next, dac));
    auto again = moved_by_a_row(*next, by, 'a');
    again->frame = 16;
    ASSERT_TRUE(page.update(*again, dac));
    EXPECT_TRUE(page.rows_drawn()[static_cast<unsigned>(20 - by)]);
    for (const std::uint8_t preset : {0, 31}) {
      again->preset_row_scan = preset;
      EXPECT_EQ(mismatches(page, *again), 0) << "preset " << int(preset);
    }
  }
}

}  // namespace
