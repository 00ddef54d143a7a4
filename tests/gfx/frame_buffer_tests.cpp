// Lines and the flash shape in the off-screen frame: exactly which pixels
// are written, the wrap across row edges, and nothing outside the frame.
#include "gfx/frame_buffer.h"

#include <gtest/gtest.h>

#include "gfx_fixture.h"

namespace gfx_test {
namespace {

using FrameBufferTest = GfxTest;
using Pixels = std::set<std::pair<int, int>>;

// A line by its end points and the pixels it must cover. The pixels are a set, so neither the
// plotting order nor a pixel written twice shows in the comparison.
struct LineCase {
  const char* name;
  std::int16_t x1, y1, x2, y2;
  Pixels expected;
};

// A minor coordinate exactly halfway goes to the larger value: from (0, 0) to (2, 1) the middle
// pixel is (1, 1), not (1, 0). The reversed cases expect the same pixels, so swapping the end
// points must not change a line.
const LineCase kLineCases[] = {
    {"single point", 5, 5, 5, 5, {{5, 5}}},
    {"shallow, minor step at err 0", 0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
    {"shallow reversed", 2, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}}},
    {"steep", 0, 0, 1, 2, {{0, 0}, {1, 1}, {1, 2}}},
    {"steep reversed", 1, 2, 0, 0, {{0, 0}, {1, 1}, {1, 2}}},
    {"two to one", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
    {"45 degrees", 10, 10, 14, 14, {{10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}}},
    {"45 degrees rising", 10, 14, 13, 11, {{10, 14}, {11, 13}, {12, 12}, {13, 11}}},
    {"horizontal right to left", 20, 3, 15, 3, {{15, 3}, {16, 3}, {17, 3}, {18, 3}, {19, 3}, {20, 3}}},
    {"vertical upwards", 7, 9, 7, 6, {{7, 6}, {7, 7}, {7, 8}, {7, 9}}},
    {"steep leftwards", 9, 0, 8, 3, {{9, 0}, {9, 1}, {8, 2}, {8, 3}}},
};

TEST_F(FrameBufferTest, DrawLinePlotsExactlyTheBresenhamPixels) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    // The fixture fills the frame once per test, so without this refill drawn() would also return
    // the lines of the earlier cases.
    std::fill_n(FrameBuffer, kFrameSize, kBackground);
    draw_line(c.x1, c.y1, c.x2, c.y2, 7);
    EXPECT_EQ(drawn(), c.expected);
    // drawn() only tells that a pixel is no longer background; this checks its colour.
    for (const auto& [x, y] : c.expected) EXPECT_EQ(pixel(x, y), 7);
  }
}

TEST_F(FrameBufferTest, ColumnsOutsideTheRowLandOnTheNeighbouringRow) {
  // A pixel's offset is y * 320 + x with no check of the column: 5 * 320 + 320 = 1920 = 6 * 320 +
  // 0, and 9 * 320 - 1 = 2879 = 8 * 320 + 319.
  draw_line(320, 5, 320, 5, 3);  // column 0 of row 6
  draw_line(-1, 9, -1, 9, 4);    // column 319 of row 8
  EXPECT_EQ(drawn(), (Pixels{{0, 6}, {319, 8}}));
  EXPECT_EQ(pixel(0, 6), 3);
  EXPECT_EQ(pixel(319, 8), 4);
}

TEST_F(FrameBufferTest, PixelsOutsideTheFrameAreDropped) {
  draw_line(-10, 0, 5, 0, 9);        // offsets -10..-1 before the frame
  draw_line(310, 199, 330, 199, 9);  // offsets 64000.. after it
  draw_line(50, -3, 50, 202, 9);     // rows above and below
  draw_line(-30000, -30000, -29990, -29990, 9);
  draw_line(30000, 30000, 30010, 30020, 9);
  // The guards are 640 bytes, two rows, on each side. The pixels checked next show that the part
  // of a line inside the frame is still drawn.
  EXPECT_TRUE(guards_intact());
  EXPECT_EQ(pixel(0, 0), 9);
  EXPECT_EQ(pixel(5, 0), 9);
  EXPECT_EQ(pixel(319, 199), 9);
  EXPECT_EQ(pixel(50, 0), 9);
  EXPECT_EQ(pixel(50, 199), 9);
}

TEST_F(FrameBufferTest, DisabledFlashShapeOnlyMovesTheOrigin) {
  FlashX = 100;
  FlashY = 32762;
  draw_flash_shape();
  EXPECT_EQ(FlashX, 107);
  // 32762 + 7 = 32769, which is 32769 - 65536 = -32767 in 16 bits.
  EXPECT_EQ(FlashY, -32767);  // 16-bit wrap-around
  EXPECT_TRUE(drawn().empty());
}

// The bolt drawn in the frame of a trigger: origin (1, 1) becomes (8, 8).
TEST_F(FrameBufferTest, TriggeredFlashShapeIsTheBoltOf557PixelsAtOrigin8) {
  FlashEnabled = 1;
  FlashX = 1;
  FlashY = 1;
  draw_flash_shape();
  EXPECT_EQ(FlashX, 8);
  EXPECT_EQ(FlashY, 8);
  const Pixels bolt = drawn();
  EXPECT_EQ(bolt.size(), 557u);
  // Start values outside the 320 by 200 frame, so the first pixel replaces all four.
  int min_x = 1000, max_x = -1, min_y = 1000, max_y = -1;
  for (const auto& [x, y] : bolt) {
    EXPECT_EQ(pixel(x, y), 1);
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  EXPECT_EQ(min_x, 9);
  EXPECT_EQ(max_x, 40);
  EXPECT_EQ(min_y, 8);
  EXPECT_EQ(max_y, 48);

  // Rows with their exact column spans, relative to the origin (X, Y).
  auto row = [&](int y) {
    Pixels r;
    for (const auto& p : bolt) {
      if (p.second == y) r.insert(p);
    }
    return r;
  };
  auto span = [](int y, int from, int to) {
    Pixels r;
    for (int x = from; x <= to; ++x) r.insert({x, y});
    return r;
  };
  const int X = 8, Y = 8;
  // The upper arm is 12 pixels wide and moves one column right per row: row 8 covers columns 9 to
  // 20, row 26 columns 27 to 38.
  for (int k = 0; k <= 18; ++k) EXPECT_EQ(row(Y + k), span(Y + k, X + 1 + k, X + 12 + k)) << "row Y+" << k;
  EXPECT_EQ(row(Y + 19), span(Y + 19, X + 6, X + 31));
  EXPECT_EQ(row(Y + 20), span(Y + 20, X + 1, X + 28));
  EXPECT_EQ(row(Y + 25), span(Y + 25, X + 6, X + 18));
  // The spans checked here hold 475 pixels; rows Y+21 to Y+24 are covered only by the total of
  // 557, which leaves them 82.
  for (int k = 26; k <= 40; ++k) EXPECT_EQ(row(Y + k), span(Y + k, X + k - 19, X + k - 8)) << "row Y+" << k;
  // The rows named for origin (8, 8).
  EXPECT_EQ(row(8), span(8, 9, 20));
  EXPECT_EQ(row(27), span(27, 14, 39));
  EXPECT_EQ(row(28), span(28, 9, 36));
  EXPECT_EQ(row(48), span(48, 29, 40));
}

TEST_F(FrameBufferTest, FlashShapeFollowsItsOriginAcrossTheTenFrames) {
  FlashEnabled = 1;
  FlashX = 1;
  FlashY = 1;
  // The origin is set once and each call moves it by 7 before drawing, so it runs from 8 to 71 and
  // the bolt stays inside the frame.
  for (int frame = 0; frame < 10; ++frame) {
    std::fill_n(FrameBuffer, kFrameSize, kBackground);
    draw_flash_shape();
    const int o = 8 + 7 * frame;
    const Pixels bolt = drawn();
    // Stops the test on a wrong count, because begin() and rbegin() below must not be dereferenced
    // on an empty set.
    ASSERT_EQ(bolt.size(), 557u) << frame;
    EXPECT_EQ(*bolt.begin(), (std::pair<int, int>{o + 1, o}));  // leftmost column's top pixel
    EXPECT_EQ(bolt.rbegin()->first, o + 32);
    for (const auto& p : bolt) EXPECT_LE(p.second, o + 40);
  }
}

}  // namespace
}  // namespace gfx_test
