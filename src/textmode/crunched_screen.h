// The crunched screen decoder: turns a byte stream of colour codes, line
// codes, runs and literal characters into 80-column text-mode cells.
#pragma once

#include <cstddef>
#include <cstdint>

// 50 rows of 80 cells, two bytes a cell (character, attribute), 160 bytes a
// row, laid out like the colour text memory. Zero until decoded into.
constexpr std::size_t kTextScreenSize = 8000;
extern std::uint8_t TextScreen[kTextScreenSize];

// Program start: TextScreen all zero.
void reset_text_screen();

// Decodes length bytes of source into destination, whose first byte is the
// top-left cell. Cells that would fall beyond destination_size bytes are
// dropped, and a run cut off by the end of the block stops there.
void decode_crunched_screen(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t length,
                            std::size_t destination_size);

// The same into a destination of TextScreen's size.
void decode_crunched_screen(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t length);
