// Fuzzes the board picture's way into the show: any bytes as a PNG file,
// then, for a picture the reader takes that is large enough, the
// quantisation (one k-means round, to keep each run short). The block it
// makes must pass the picture check.
#include <cstdint>
#include <string>
#include <vector>

#include "content/picture.h"
#include "media/media.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Up to twice the screen's size each way: the scaling down is exercised,
  // and no run spends long on a huge picture.
  constexpr std::uint64_t kMostPixels = 640 * 400;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb, block;
  std::string error;
  if (!media::read_png_rgb_memory(data, size, width, height, rgb, &error, kMostPixels)) return 0;
  if (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width) * height > kMostPixels ||
      rgb.size() != static_cast<std::size_t>(width) * height * 3)
    __builtin_trap();
  if (!content::picture_from_rgb(width, height, rgb, block, error, 1)) {
    if (width >= content::kPictureWidth && height >= content::kPictureHeight) __builtin_trap();
    return 0;
  }
  if (!content::check_picture(block).empty()) __builtin_trap();
  return 0;
}
