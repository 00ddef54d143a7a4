// bbstro-icon SIZE OUT.png: writes the program's icon at SIZE x SIZE pixels,
// made from the picture the show carries (the build's own, or a board's).
// The build runs it for the icon sizes of the desktop menus.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "host/common/icon.h"
#include "media/media.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bbstro-icon SIZE OUT.png\n");
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "bbstro-icon: a size from 16 to 1024, not %s\n", argv[1]);
    return 2;
  }
  const std::vector<std::uint8_t> rgba =
      host::picture_icon(Picture + kPicturePaletteOffset, Picture + kPicturePixelsOffset, size);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(rgba.size() / 4 * 3);
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  std::string error;
  if (!media::write_rgb_png(argv[2], size, size, rgb.data(), &error)) {
    std::fprintf(stderr, "bbstro-icon: %s\n",
                 error.empty() ? ("cannot write " + std::string(argv[2])).c_str() : error.c_str());
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
