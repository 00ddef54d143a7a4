// Writing pictures and sound to files: PNG through libpng, WAV by hand
// (media/wav.h).
// Used by the capture host and by the content tools.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/wav.h"

namespace media {

// An 8-bit indexed PNG; palette holds 256 entries of 8-bit red, green, blue.
// Returns false (with a message in error) when the file cannot be written.
bool write_indexed_png(const std::string& path, int width, int height, const std::uint8_t* pixels,
                       const std::uint8_t* palette_rgb, std::string* error = nullptr);

// An 8-bit RGB PNG, three bytes a pixel.
bool write_rgb_png(const std::string& path, int width, int height, const std::uint8_t* rgb,
                   std::string* error = nullptr);

// Reads a PNG held in memory as 8-bit RGB, composited on black where it is
// transparent. A picture of more than max_pixels pixels is refused before its
// pixels are decoded, so that a small file claiming a huge size costs nothing.
bool read_png_rgb_memory(const void* data, std::size_t size, int& width, int& height, std::vector<std::uint8_t>& rgb,
                         std::string* error, std::uint64_t max_pixels);

}  // namespace media
