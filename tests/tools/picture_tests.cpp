// The picture block's check: each fault in a small change to a valid block.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/picture.h"

namespace {

std::vector<std::uint8_t> valid_block() {
  std::vector<std::uint8_t> block(content::kPictureSize, 0);
  const std::uint8_t header[10] = {'R', 'I', 'X', '3', 0x40, 0x01, 0xC8, 0x00, 0xAF, 0x00};
  std::copy(std::begin(header), std::end(header), block.begin());
  for (std::size_t i = 3; i < 768; ++i) block[content::kPaletteOffset + i] = static_cast<std::uint8_t>(i % 64);
  for (std::size_t i = 0; i < 64000; ++i) block[content::kPixelsOffset + i] = static_cast<std::uint8_t>(i % 2 ? 0 : 8 + i % 248);
  return block;
}

TEST(PictureCheck, PassesAValidBlockAndFindsEachFault) {
  ASSERT_TRUE(content::check_picture(valid_block()).empty());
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
    ASSERT_EQ(faults.size(), 1u) << c.name;
    EXPECT_NE(faults.front().find(c.fault), std::string::npos) << c.name << ": " << faults.front();
  }
}

TEST(PicturePalette, WidensSixBitComponentsToEightBits) {
  auto block = valid_block();
  block[content::kPaletteOffset + 3] = 63;
  block[content::kPaletteOffset + 4] = 32;
  block[content::kPaletteOffset + 5] = 1;
  const auto rgb = content::picture_palette_rgb(block);
  EXPECT_EQ(rgb[3], 255);
  EXPECT_EQ(rgb[4], 130);
  EXPECT_EQ(rgb[5], 4);
}

}  // namespace
