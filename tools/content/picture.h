// The show's picture: a seeded procedural night scene, or another board's
// picture, quantised to a 6-bit palette and stored in the RIX3 layout; and the
// check of that layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bundle/block_checks.h"  // the layout's figures and check_picture

namespace content {

// The most pixels a board's picture may have: a photograph of today's
// cameras, not a file that only claims to be huge.
constexpr std::uint64_t kLargestBoardPicture = 50'000'000;

// The whole RIX3 block; the same seed always gives the same bytes.
std::vector<std::uint8_t> generate_picture(std::uint32_t seed);

// Another board's picture, 8-bit RGB, at least 320x200 pixels: a larger one
// is scaled down with its shape kept and centred on black. Quantised to 248
// entries at indices 8 to 255 (most of them vivid, so that the advert dots,
// whose colour is their index, read over it) and dithered. iterations is the
// count of k-means rounds. On a fault returns false with the reason in error.
bool picture_from_rgb(int width, int height, const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& block,
                      std::string& error, int iterations = 12);

// The palette widened to 8-bit components, v << 2 | v >> 4, for a PNG.
std::vector<std::uint8_t> picture_palette_rgb(const std::vector<std::uint8_t>& block);

}  // namespace content
