// The code page 437 fonts of the emulated video BIOS, from Debian's
// console-data (alt-8x8 and default8x16), 256 glyphs each, top row first,
// most significant bit leftmost.
#pragma once

#include <cstdint>

namespace pc {
extern const std::uint8_t kFont8x8[256 * 8];
extern const std::uint8_t kFont8x16[256 * 16];
}  // namespace pc
