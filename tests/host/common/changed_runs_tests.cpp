// The changed-runs walk that the window's framebuffer and X RENDER paths and
// the page share: a new frame against the one drawn gives either "draw it
// whole" or the runs of pixels that differ (or the box around them), and
// the copy kept follows what was drawn.
#include "host/common/changed_runs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/display.h"
#include "support/display_frames.h"

namespace {

using Span = std::tuple<int, int, int>;  // x, y, width

struct WalkCase {
  std::string name;
  std::function<void(pc::DisplayState&)> change;  // the next frame from the one drawn
  int target_w = 800, target_h = 600;             // the next frame's target size
  bool whole;
  std::vector<Span> runs;  // when not whole, row by row from the top
};

class ChangedRunsWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(ChangedRunsWalk, GivesTheWholeFrameOrItsChangedRuns) {
  const WalkCase& c = GetParam();
  const auto drawn = host_test::noise_picture(21);
  host::ChangedRuns runs;
  ASSERT_TRUE(runs.whole_needed(*drawn, 800, 600)) << "nothing drawn yet";
  runs.drawn_whole(*drawn, 800, 600);

  auto next = std::make_unique<pc::DisplayState>(*drawn);
  c.change(*next);
  EXPECT_EQ(runs.whole_needed(*next, c.target_w, c.target_h), c.whole);
  if (c.whole || !pc::is_graphics_mode(next->mode)) return;
  std::vector<Span> got;
  runs.picture_runs(*next, [&](int x, int y, int w) { got.emplace_back(x, y, w); });
  EXPECT_EQ(got, c.runs);
  // The page takes the box around the runs: the same walk, united.
  host::ChangedRuns boxed;
  boxed.drawn_whole(*drawn, 800, 600);
  const host::Rect box = boxed.picture_box(*next);
  host::Rect expected;
  for (const auto& [x, y, w] : c.runs) expected = host::united(expected, host::Rect{x, y, w, 1});
  EXPECT_EQ(std::make_tuple(box.x, box.y, box.w, box.h),
            std::make_tuple(expected.x, expected.y, expected.w, expected.h));
  EXPECT_EQ(boxed.picture_box(*next).w, 0) << "the box's pixels were not kept";
  // The copy now holds the new frame: walking it again finds nothing.
  got.clear();
  runs.picture_runs(*next, [&](int x, int y, int w) { got.emplace_back(x, y, w); });
  EXPECT_TRUE(got.empty()) << got.size() << " runs the second time";
}

void set(pc::DisplayState& d, int x, int y, int add = 1) {
  auto& p = d.pixels[static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)];
  p = static_cast<std::uint8_t>(p + add);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ChangedRunsWalk,
    testing::Values(
        WalkCase{"no_change", [](pc::DisplayState&) {}, 800, 600, false, {}},
        WalkCase{"one_pixel", [](pc::DisplayState& d) { set(d, 17, 42); }, 800, 600, false, {{17, 42, 1}}},
        WalkCase{"the_corners",
                 [](pc::DisplayState& d) {
                   set(d, 0, 0);
                   set(d, 319, 0);
                   set(d, 0, 199);
                   set(d, 319, 199);
                 },
                 800, 600, false, {{0, 0, 1}, {319, 0, 1}, {0, 199, 1}, {319, 199, 1}}},
        // Fifteen unchanged pixels between two changed ones are sent with
        // them; sixteen part them.
        WalkCase{"near_pixels_one_run",
                 [](pc::DisplayState& d) {
                   set(d, 10, 5);
                   set(d, 26, 5);
                 },
                 800, 600, false, {{10, 5, 17}}},
        WalkCase{"far_pixels_two_runs",
                 [](pc::DisplayState& d) {
                   set(d, 10, 5);
                   set(d, 27, 5);
                 },
                 800, 600, false, {{10, 5, 1}, {27, 5, 1}}},
        WalkCase{"a_line_across",
                 [](pc::DisplayState& d) {
                   for (int x = 40; x < 200; ++x) set(d, x, 150);
                 },
                 800, 600, false, {{40, 150, 160}}},
        WalkCase{"a_palette_change", [](pc::DisplayState& d) { d.dac[3 * 7 + 1] ^= 1; }, 800, 600, true, {}},
        WalkCase{"a_mode_change", [](pc::DisplayState& d) { d.mode = 3; }, 800, 600, true, {}},
        WalkCase{"a_resize", [](pc::DisplayState&) {}, 801, 600, true, {}},
        WalkCase{"a_resize_in_height", [](pc::DisplayState&) {}, 800, 599, true, {}}),
    [](const testing::TestParamInfo<WalkCase>& p) { return p.param.name; });
// clang-format on

// The box of a change of two pixels is the rectangle with them at its
// corners, whichever comes first in its row.
TEST(ChangedRuns, TheBoxHoldsEveryChangedPixelAndNoMore) {
  const auto drawn = host_test::noise_picture(25);
  host::ChangedRuns runs;
  runs.drawn_whole(*drawn, 320, 200);
  auto next = std::make_unique<pc::DisplayState>(*drawn);
  set(*next, 300, 20);
  set(*next, 5, 180);
  const host::Rect box = runs.picture_box(*next);
  EXPECT_EQ(std::make_tuple(box.x, box.y, box.w, box.h), std::make_tuple(5, 20, 296, 161));
}

TEST(ChangedRuns, AFrameAfterAForgottenOneIsDrawnWhole) {
  const auto drawn = host_test::noise_picture(26);
  host::ChangedRuns runs;
  runs.drawn_whole(*drawn, 320, 200);
  EXPECT_FALSE(runs.whole_needed(*drawn, 320, 200));
  runs.forget();
  EXPECT_TRUE(runs.whole_needed(*drawn, 320, 200));
}

TEST(ChangedRuns, TextAfterGraphicsAndBackIsDrawnWholeButTextColoursAreNot) {
  const auto text = host_test::noise_text_screen(22);
  const auto graphics = host_test::noise_picture(23);
  host::ChangedRuns runs;
  runs.drawn_whole(*text, 640, 480);
  EXPECT_TRUE(runs.whole_needed(*graphics, 640, 480));
  // A text frame's colours go through its page, which draws the rows they
  // change: no need to draw the window whole.
  auto recoloured = std::make_unique<pc::DisplayState>(*text);
  recoloured->dac[3 * 4] ^= 8;
  EXPECT_FALSE(runs.whole_needed(*recoloured, 640, 480));
  runs.drawn_whole(*graphics, 640, 480);
  EXPECT_TRUE(runs.whole_needed(*text, 640, 480));
}

TEST(ChangedRuns, LinesKeptGiveTheRunsThatDifferAndFollowThem) {
  constexpr int kW = 100, kH = 8, kPitch = 120;  // the lines sit in a wider buffer
  std::vector<std::uint32_t> lines(static_cast<std::size_t>(kPitch) * kH, 0x00112233u);
  host::ChangedRuns runs;
  EXPECT_FALSE(runs.have_lines());
  runs.keep_lines(lines.data(), kW, kH, kPitch);
  EXPECT_TRUE(runs.have_lines());
  auto at = [&](int x, int y) -> std::uint32_t& { return lines[static_cast<std::size_t>(y * kPitch + x)]; };
  at(3, 0) = 1;
  at(99, 0) = 2;
  at(50, 7) = 3;
  at(51, 7) = 4;
  at(110, 2) = 5;  // beyond the lines' width: not theirs
  std::vector<Span> got;
  runs.line_runs(lines.data(), kPitch, [&](int x, int y, int w) { got.emplace_back(x, y, w); });
  EXPECT_EQ(got, (std::vector<Span>{{3, 0, 1}, {99, 0, 1}, {50, 7, 2}}));
  got.clear();
  runs.line_runs(lines.data(), kPitch, [&](int x, int y, int w) { got.emplace_back(x, y, w); });
  EXPECT_TRUE(got.empty());
  runs.forget_lines();
  EXPECT_FALSE(runs.have_lines());
}

TEST(ChangedRuns, ThePresetRowScanIsKeptWithTheFrame) {
  const auto text = host_test::noise_text_screen(24, 3);
  host::ChangedRuns runs;
  runs.drawn_whole(*text, 640, 480);
  auto scrolled = std::make_unique<pc::DisplayState>(*text);
  EXPECT_FALSE(runs.preset_changed(*scrolled));
  scrolled->preset_row_scan = 4;
  EXPECT_TRUE(runs.preset_changed(*scrolled));
  runs.set_preset(*scrolled);
  EXPECT_FALSE(runs.preset_changed(*scrolled));
}

}  // namespace
