// The picture's palette seen as the advert dots' colours. A dot takes as its
// colour the palette index X + Y (low byte) and is drawn as a 2x2 block at
// column X - 20 of row Y, so the index a dot pixel shows is fixed by where it
// is: (x + y + 18), (x + y + 19) or (x + y + 20) at column x of row y. Which
// picture lies behind each index is therefore known, and the palette's
// entries can be put in the order in which each one stands out from what it
// is drawn over.
#pragma once

#include <cstdint>
#include <vector>

namespace content {

// How much each pixel of the screen is covered by rising advert lines: the
// 2x2 blocks of twelve 8x8 character cells laid out from row 170 and lifted
// two rows a frame until the line gives way to the next one. weights[y * 320
// + x] for the pixel at column x of row y, in dot-frames.
std::vector<double> dot_path_weights();

// The luminance contrast ratio of two colours given as 6-bit DAC components:
// (L1 + 0.05) / (L2 + 0.05) of their relative luminances in linear light, the
// lighter one above; 1 for the same colour, 21 for white on black.
double contrast_ratio(const std::uint8_t* dac_a, const std::uint8_t* dac_b);

// The share (0 to 1) of dot pixels over the path, weighted by
// dot_path_weights, whose colour has a contrast ratio of at least
// min_ratio with the picture around them (the mean, in linear light, of the
// 5x5 picture pixels centred on them). block is a RIX3 picture block.
double dot_readability(const std::vector<std::uint8_t>& block, double min_ratio = 3.0);

// Reorders palette entries 8 to 255 of a RIX3 picture block so that each
// index stands out, as far as the picture's colours allow, from the picture
// wherever dots of that index are drawn, and renumbers the pixels to match:
// every pixel keeps its colour. Entries 2 to 7, which no pixel uses, get the
// picture's colour that reads best at their place. Entry 0 stays black and
// entry 1 (the show repaints it) is left as it was. The same block always
// gives the same result.
void arrange_palette_for_dots(std::vector<std::uint8_t>& block);

}  // namespace content
