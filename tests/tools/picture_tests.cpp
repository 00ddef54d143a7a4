// The picture block's check: each fault in a small change to a valid block.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/dot_palette.h"
#include "content/picture.h"

namespace {

// Starts from a picture block that passes the check, then spoils it, reads its palette or
// rearranges it for the dots. The valid block has a ten-byte header, a black entry 0, components
// from 0 to 63, and pixels that are 0 or an even index from 8 to 254, so indexes 1 to 7 stay
// unused. The dot tests build on the same block with a grey ramp, and compare the picture's
// colours before and after the arrangement.
std::vector<std::uint8_t> valid_block() {
  std::vector<std::uint8_t> block(content::kPictureSize, 0);
  const std::uint8_t header[10] = {'R', 'I', 'X', '3', 0x40, 0x01, 0xC8, 0x00, 0xAF, 0x00};
  std::copy(std::begin(header), std::end(header), block.begin());
  for (std::size_t i = 3; i < 768; ++i) block[content::kPaletteOffset + i] = static_cast<std::uint8_t>(i % 64);
  for (std::size_t i = 0; i < 64000; ++i)
    block[content::kPixelsOffset + i] = static_cast<std::uint8_t>(i % 2 ? 0 : 8 + i % 248);
  return block;
}

TEST(PictureCheck, PassesAValidBlockAndFindsEachFault) {
  ASSERT_TRUE(content::check_picture(valid_block()).empty());
  // The offsets aim at the edges: palette byte 767 is the last component of entry 255, pixel 321
  // is 1 * 320 + 1 and so (1, 1), and the block's last byte is pixel (319, 199).
  const struct {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* fault;
  } cases[] = {
      {"one byte short", [](auto& b) { b.pop_back(); }, "bytes"},
      {"one byte long", [](auto& b) { b.push_back(0); }, "bytes"},
      {"wrong magic", [](auto& b) { b[3] = '2'; }, "magic"},
      {"wrong height", [](auto& b) { b[6] = 199; }, "320 x 200"},
      {"wrong palette type", [](auto& b) { b[8] = 0xAE; }, "type"},
      {"compressed storage", [](auto& b) { b[9] = 1; }, "type"},
      {"a component of 64", [](auto& b) { b[content::kPaletteOffset + 767] = 64; }, "above 63"},
      {"entry 0 not black", [](auto& b) { b[content::kPaletteOffset + 2] = 1; }, "entry 0"},
      {"a pixel of index 1", [](auto& b) { b[content::kPixelsOffset + 321] = 1; }, "(1, 1) uses index 1"},
      {"a pixel of index 7", [](auto& b) { b.back() = 7; }, "(319, 199) uses index 7"},
  };
  for (const auto& c : cases) {
    auto block = valid_block();
    c.spoil(block);
    const auto faults = content::check_picture(block);
    // Exactly one message is wanted, so a block of the wrong size must not bring further
    // complaints about its contents.
    ASSERT_EQ(faults.size(), 1u) << c.name;
    EXPECT_NE(faults.front().find(c.fault), std::string::npos) << c.name << ": " << faults.front();
  }
}

TEST(PicturePalette, WidensSixBitComponentsToEightBits) {
  auto block = valid_block();
  // These are the components of entry 1. Multiplying by four would turn 63 and 32 into 252 and
  // 128; the widening must give 255 and 130, so that full brightness stays full.
  block[content::kPaletteOffset + 3] = 63;
  block[content::kPaletteOffset + 4] = 32;
  block[content::kPaletteOffset + 5] = 1;
  const auto rgb = content::picture_palette_rgb(block);
  EXPECT_EQ(rgb[3], 255);
  EXPECT_EQ(rgb[4], 130);
  EXPECT_EQ(rgb[5], 4);
}

// A grey ramp whose pixels take the index a dot drawn there would take: every
// dot would vanish into the picture behind it until the palette is arranged.
std::vector<std::uint8_t> camouflaged_block() {
  std::vector<std::uint8_t> block = valid_block();
  // The ramp runs from 0 at index 8 to 63 at index 255. Pixel (0, 0) gets 8 + 259 % 248 = 19, and
  // the index climbs by one a column to 255 at x = 236, then wraps to 8.
  for (int i = content::kFirstPictureIndex; i < 256; ++i)
    for (int c = 0; c < 3; ++c)
      block[content::kPaletteOffset + 3 * i + c] = static_cast<std::uint8_t>((i - 8) * 63 / 247);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      block[content::kPixelsOffset + y * 320 + x] = static_cast<std::uint8_t>(8 + (x + y + 19 - 8 + 248) % 248);
  return block;
}

TEST(DotPalette, ArrangingMakesTheDotsStandOutAndKeepsEveryPixelsColour) {
  const std::vector<std::uint8_t> before = camouflaged_block();
  std::vector<std::uint8_t> after = before;
  content::arrange_palette_for_dots(after);
  EXPECT_LT(content::dot_readability(before), 0.2);
  EXPECT_GT(content::dot_readability(after), 0.6);
  EXPECT_TRUE(content::check_picture(after).empty());
  for (int i = 0; i < 64000; ++i) {
    // Arranging may move a colour to another index, so the pixels are compared through their own
    // palettes and not by number.
    const int was = before[content::kPixelsOffset + i], is = after[content::kPixelsOffset + i];
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(after[content::kPaletteOffset + 3 * is + c], before[content::kPaletteOffset + 3 * was + c])
          << "pixel " << i;
  }
  // The same block gives the same arrangement.
  std::vector<std::uint8_t> again = before;
  content::arrange_palette_for_dots(again);
  EXPECT_EQ(again, after);
}

TEST(DotPalette, ContrastRatioRunsFromOneToTwentyOne) {
  // Components have six bits, so 63 is full white. The ratio is (1 + 0.05) / (0 + 0.05) = 21 for
  // white and black, whichever comes first.
  const std::uint8_t black[3] = {0, 0, 0}, white[3] = {63, 63, 63}, grey[3] = {32, 32, 32};
  EXPECT_DOUBLE_EQ(content::contrast_ratio(grey, grey), 1.0);
  EXPECT_NEAR(content::contrast_ratio(white, black), 21.0, 1e-9);
  EXPECT_DOUBLE_EQ(content::contrast_ratio(black, white), content::contrast_ratio(white, black));
}

}  // namespace
