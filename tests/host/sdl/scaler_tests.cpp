// The window's 4:3 fitting, the sharp-scaling prescale and the plain
// framebuffer's nearest-neighbour scaler.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "host/sdl/scaler.h"

namespace {

// Checks the window's size arithmetic and the software scaler with plain numbers and pixel arrays,
// without opening a window. Tables cover the 4:3 fit, the prescale factor and the first window
// size. The scaler tests use sources from numbered, whose pixel values tell where each output
// pixel came from, and reuse one NearestScaler where its kept map matters.
struct FitCase {
  int w, h;
  host::Rect want;
};

class FourByThree : public testing::TestWithParam<FitCase> {};

TEST_P(FourByThree, CentresTheLargestPicture) {
  const host::Rect r = host::fit_four_by_three(GetParam().w, GetParam().h);
  EXPECT_EQ(r.x, GetParam().want.x);
  EXPECT_EQ(r.y, GetParam().want.y);
  EXPECT_EQ(r.w, GetParam().want.w);
  EXPECT_EQ(r.h, GetParam().want.h);
}

// For 1920x1080 the height decides: 1080 * 4 / 3 = 1440 wide, and half of the 480 left over gives
// x = 240. In 641x480 the single spare column rounds to an offset of 0. A 1x1 window still gets
// one pixel, an empty one an empty rect.
INSTANTIATE_TEST_SUITE_P(Table, FourByThree,
                         testing::Values(FitCase{960, 720, {0, 0, 960, 720}},
                                         FitCase{1920, 1080, {240, 0, 1440, 1080}},
                                         FitCase{800, 800, {0, 100, 800, 600}}, FitCase{641, 480, {0, 0, 640, 480}},
                                         FitCase{1, 1, {0, 0, 1, 1}}, FitCase{0, 100, {0, 0, 0, 0}}));

TEST(Prescale, SmallestWholeFactorCoveringTheWindow) {
  EXPECT_EQ(host::prescale_factor(320, 960), 3);
  // 720 / 200 is 3.6, rounded up to 4. A window smaller than the source gives 1, and the last case
  // shows the cap at 8.
  EXPECT_EQ(host::prescale_factor(200, 720), 4);
  EXPECT_EQ(host::prescale_factor(320, 321), 2);
  EXPECT_EQ(host::prescale_factor(720, 640), 1);
  EXPECT_EQ(host::prescale_factor(200, 100000), 8);
}

TEST(InitialSize, LargestWholeMultipleOf320x240InsideTheDesktop) {
  struct Case {
    int usable_w, usable_h, w, h;
  };
  // Both sides must fit: 1392 / 240 allows 5 steps and 2560 / 320 allows 8, so 1440p gets 5, or
  // 1600x1200.
  const Case cases[] = {
      {1920, 984, 1280, 960},    // 1080p less panel and title bar
      {1920, 959, 960, 720},     // a line short of 960
      {2560, 1392, 1600, 1200},  // 1440p
      {3840, 2112, 2560, 1920},  // 4K
      {1024, 552, 640, 480},     // a netbook
      {1366, 720, 960, 720},     // exactly 720 high
      {900, 2000, 640, 480},     // a tall portrait screen: the width decides
      {600, 400, 533, 400},      // below 640x480: the largest 4:3 inside
      {200, 100, 320, 240},      // never below 320x240
      {0, 0, 960, 720},          // nothing known about the desktop
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    host::initial_window_size(c.usable_w, c.usable_h, w, h);
    EXPECT_EQ(w, c.w) << c.usable_w << "x" << c.usable_h;
    EXPECT_EQ(h, c.h) << c.usable_w << "x" << c.usable_h;
  }
}

// Counting from 1 keeps 0 free to mean unwritten; value v stands for row (v - 1) / w and column (v
// - 1) % w.
std::vector<std::uint32_t> numbered(int w, int h) {
  std::vector<std::uint32_t> v(static_cast<std::size_t>(w * h));
  std::iota(v.begin(), v.end(), 1u);
  return v;
}

TEST(NearestScaler, WholeFactorMakesExactBlocksInsideTheRectOnly) {
  const int sw = 4, sh = 3;
  const auto src = numbered(sw, sh);
  const int dw = 20, dh = 12;
  // The filler can't be mistaken for a source pixel, as those run from 1 to 12.
  std::vector<std::uint32_t> dst(static_cast<std::size_t>(dw * dh), 0xDEADBEEF);
  host::NearestScaler s;
  s.scale(src.data(), sw, sh, sw, dst.data(), dw, host::Rect{2, 3, 12, 6});  // 3x by 2x
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      const std::uint32_t got = dst[static_cast<std::size_t>(y * dw + x)];
      if (x < 2 || x >= 14 || y < 3 || y >= 9) {
        EXPECT_EQ(got, 0xDEADBEEF) << x << "," << y;
      } else {
        // For example, x = 5, y = 5 lies in block column 1, row 1, so it must hold src[5], which
        // is 6.
        EXPECT_EQ(got, src[static_cast<std::size_t>(((y - 3) / 2) * sw + (x - 2) / 3)]) << x << "," << y;
      }
    }
  }
}

TEST(NearestScaler, UnevenScaleUsesEveryRowAndColumnInOrder) {
  const int sw = 320, sh = 200;
  const auto src = numbered(sw, sh);
  const int dw = 1001, dh = 751;
  std::vector<std::uint32_t> dst(static_cast<std::size_t>(dw * dh), 0);
  host::NearestScaler s;
  for (int pass = 0; pass < 2; ++pass) {  // the second pass reuses the map
    s.scale(src.data(), sw, sh, sw, dst.data(), dw, host::Rect{0, 0, dw, dh});
    std::uint32_t last_col = 0, last_row = 0;
    for (int y = 0; y < dh; ++y) {
      const std::uint32_t first = dst[static_cast<std::size_t>(y * dw)];
      const std::uint32_t row = (first - 1) / sw;
      // Steps of 0 or 1 that end on the last row, checked below, leave no row out on the way. An
      // unwritten 0 would wrap round in first - 1 and fail.
      ASSERT_TRUE(row == last_row || row == last_row + 1 || y == 0) << y;
      last_row = row;
      for (int x = 0; x < dw; ++x) {
        const std::uint32_t v = dst[static_cast<std::size_t>(y * dw + x)];
        ASSERT_EQ((v - 1) / sw, row) << "a destination row mixes source rows at " << x << "," << y;
        const std::uint32_t col = (v - 1) % sw;
        if (y == 0) {
          ASSERT_TRUE(x == 0 ? col == 0 : (col == last_col || col == last_col + 1)) << x;
          last_col = col;
        }
      }
    }
    EXPECT_EQ(last_row, static_cast<std::uint32_t>(sh - 1));
    EXPECT_EQ(last_col, static_cast<std::uint32_t>(sw - 1));
  }
}

TEST(NearestScaler, NewSizeGetsANewMap) {
  const auto src = numbered(2, 2);
  std::vector<std::uint32_t> big(16), small(4);
  host::NearestScaler s;
  s.scale(src.data(), 2, 2, 2, big.data(), 4, host::Rect{0, 0, 4, 4});
  // A map kept from the 4x4 call would repeat the first source pixel here, giving 1, 1, 1, 1.
  s.scale(src.data(), 2, 2, 2, small.data(), 2, host::Rect{0, 0, 2, 2});
  EXPECT_EQ(small, src);
}

TEST(NearestScaler, SourcePitchIsHonoured) {
  // Two pixels a row used out of a row of three.
  const std::vector<std::uint32_t> src = {1, 2, 99, 3, 4, 99};
  std::vector<std::uint32_t> dst(4);
  host::NearestScaler s;
  // The pitch counts pixels, not bytes. Stepping by the width of 2 instead would start the second
  // row on the 99.
  s.scale(src.data(), 2, 2, 3, dst.data(), 2, host::Rect{0, 0, 2, 2});
  EXPECT_EQ(dst, (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

}  // namespace
