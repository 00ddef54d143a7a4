// The program's icon, made from the carried picture: its middle square (as
// a monitor shows it: 240 of the 320 columns, all 200 rows, since the
// pixels are taller than wide) averaged down or up to size x size. The
// window sets it at start-up; the build writes it at the sizes the desktop
// menus use.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// The part of the picture that the icon shows, in picture pixels.
constexpr int kIconLeft = 40;
constexpr int kIconWidth = 240;
constexpr int kIconHeight = 200;

// size x size RGBA (opaque), from a 256-colour picture: its 6-bit palette
// (768 bytes, scaled to 8 bits as the DAC does) and its 320x200 pixels.
std::vector<std::uint8_t> picture_icon(const std::uint8_t* palette, const std::uint8_t* pixels, int size);

}  // namespace host
