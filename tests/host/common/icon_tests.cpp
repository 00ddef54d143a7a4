// The program's icon from a picture block: which part of the picture it
// shows, its orientation, and the averaging of the pixels it covers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/common/icon.h"

namespace {

// A 6-bit palette, all black, and a 320x200 picture, all index 0.
struct Block {
  std::vector<std::uint8_t> dac = std::vector<std::uint8_t>(768, 0);
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(64000, 0);
  const std::uint8_t* palette() const { return dac.data(); }
  const std::uint8_t* pixels() const { return bytes.data(); }
  void colour(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* p = &dac[static_cast<unsigned>(index) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
  void fill(int x0, int y0, int x1, int y1, std::uint8_t index) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) bytes[static_cast<unsigned>(y * 320 + x)] = index;
    }
  }
};

std::array<int, 4> pixel(const std::vector<std::uint8_t>& icon, int size, int x, int y) {
  // clang-format off
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4;
  // clang-format on
  return {icon[i], icon[i + 1], icon[i + 2], icon[i + 3]};
}

TEST(Icon, OneColourStaysThatColourAtEverySize) {
  Block b;
  b.colour(9, 63, 32, 1);
  b.fill(0, 0, 320, 200, 9);
  for (int size : {1, 16, 48, 256}) {
    const auto icon = host::picture_icon(b.palette(), b.pixels(), size);
    ASSERT_EQ(icon.size(), static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // 6-bit to 8-bit as the DAC does: (v << 2) | (v >> 4).
        ASSERT_EQ(pixel(icon, size, x, y), (std::array<int, 4>{255, 130, 4, 255})) << size << ": " << x << "," << y;
      }
    }
  }
}

TEST(Icon, ShowsOnlyTheMiddleSquareOfTheMonitorPicture) {
  // Bright edges outside columns 40..279 must not bleed into the icon.
  Block b;
  b.colour(1, 63, 63, 63);
  b.fill(0, 0, host::kIconLeft, 200, 1);
  b.fill(host::kIconLeft + host::kIconWidth, 0, 320, 200, 1);
  const auto icon = host::picture_icon(b.palette(), b.pixels(), 32);
  for (int y = 0; y < 32; ++y) {
    EXPECT_EQ(pixel(icon, 32, 0, y), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(icon, 32, 31, y), (std::array<int, 4>{0, 0, 0, 255}));
  }
}

TEST(Icon, KeepsLeftRightAndTopBottom) {
  Block b;
  b.colour(1, 63, 0, 0);  // red: left half of the square, top half
  b.colour(2, 0, 0, 63);  // blue: right half, top half
  b.colour(3, 0, 63, 0);  // green: the bottom half
  b.fill(40, 0, 160, 100, 1);
  b.fill(160, 0, 280, 100, 2);
  b.fill(40, 100, 280, 200, 3);
  const auto icon = host::picture_icon(b.palette(), b.pixels(), 2);
  EXPECT_EQ(pixel(icon, 2, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(icon, 2, 1, 0), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(icon, 2, 0, 1), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(pixel(icon, 2, 1, 1), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST(Icon, AveragesWhatAPixelCoversIncludingPartsOfPixels) {
  // At size 3 the middle column covers square columns 80..160; red up to
  // 130, blue from there: 50/80 red, 30/80 blue.
  Block b;
  b.colour(1, 63, 0, 0);
  b.colour(2, 0, 0, 63);
  b.fill(40, 0, 170, 200, 1);
  b.fill(170, 0, 280, 200, 2);
  const auto three = host::picture_icon(b.palette(), b.pixels(), 3);
  EXPECT_EQ(pixel(three, 3, 0, 1), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(three, 3, 1, 1), (std::array<int, 4>{159, 0, 96, 255}));
  EXPECT_EQ(pixel(three, 3, 2, 1), (std::array<int, 4>{0, 0, 255, 255}));

  // At size 7 the fourth column covers square columns 720/7..960/7
  // (102.86..137.14), cutting picture pixels 102 and 137. With the split at
  // 110 it is 50/240 red and 190/240 blue; counting the cut pixels whole
  // would give 8/36 red.
  Block c;
  c.colour(1, 63, 0, 0);
  c.colour(2, 0, 0, 63);
  c.fill(40, 0, 150, 200, 1);
  c.fill(150, 0, 280, 200, 2);
  const auto seven = host::picture_icon(c.palette(), c.pixels(), 7);
  EXPECT_EQ(pixel(seven, 7, 3, 3), (std::array<int, 4>{53, 0, 202, 255}));
}

}  // namespace
