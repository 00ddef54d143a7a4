// The show's picture: a seeded procedural night scene, quantised to a 6-bit
// palette and stored in the RIX3 layout, and the check of that layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr std::size_t kPaletteOffset = 10;
constexpr std::size_t kPixelsOffset = 778;
constexpr std::size_t kPictureSize = kPixelsOffset + kPictureWidth * kPictureHeight;
// Indices 1 to 7 are kept free of pixels: the show repaints entry 1.
constexpr int kFirstPictureIndex = 8;

// The whole RIX3 block; the same seed always gives the same bytes.
std::vector<std::uint8_t> generate_picture(std::uint32_t seed);

// Reports every way the block breaks the layout: size, header, a palette
// component above 63, entry 0 not black, a pixel with index 1 to 7.
std::vector<std::string> check_picture(const std::vector<std::uint8_t>& block);

// The palette widened to 8-bit components, v << 2 | v >> 4, for a PNG.
std::vector<std::uint8_t> picture_palette_rgb(const std::vector<std::uint8_t>& block);

}  // namespace content
