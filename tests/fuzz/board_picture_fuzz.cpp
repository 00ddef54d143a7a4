// Fuzzes the board picture's way into the show, content::board_picture as
// the build and the board maker call it: any bytes as a PNG file, then, for a
// picture the reader takes that is large enough, the quantisation (one k-means
// round, to keep each run short). The block it makes must pass the picture
// check, and a refusal says why.
//
// The chunks' checksums are put right before the file is read, so that
// mutated headers, palettes and transparency reach the reader's code past
// its checksum test instead of stopping there.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "content/board.h"
#include "content/picture.h"
#include "media/media.h"

namespace {

std::uint32_t big_endian(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Rewrites the CRC of every whole chunk after the 8-byte signature.
void fix_checksums(std::vector<std::uint8_t>& file) {
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::uint32_t length = big_endian(&file[at]);
    if (length > file.size() - at - 12) break;
    const uLong crc = crc32(0L, &file[at + 4], static_cast<uInt>(length + 4));
    for (int k = 0; k < 4; ++k) file[at + 8 + length + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
    at += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Up to twice the screen's size each way: the scaling down is exercised,
  // and no run spends long on a huge picture.
  constexpr std::uint64_t kMostPixels = 640 * 400;
  std::vector<std::uint8_t> file(data, data + size);
  fix_checksums(file);
  // The reader by itself: what it takes is inside the cap and whole.
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::string read_error;
  const bool read = media::read_png_rgb_memory(file.data(), file.size(), width, height, rgb, &read_error, kMostPixels);
  if (read && (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width) * height > kMostPixels ||
               rgb.size() != static_cast<std::size_t>(width) * height * 3))
    __builtin_trap();
  // The board's picture as the tools take it: refused with the reader's
  // reason, or for being smaller than the screen, or made into a block that
  // passes the check.
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  std::vector<std::uint8_t> block;
  std::string error;
  const bool taken = content::board_picture(bytes, block, error, kMostPixels, 1);
  if (!read) {
    if (taken || error != "not a picture this tool reads (" + read_error + ")") __builtin_trap();
    return 0;
  }
  const bool large_enough = width >= content::kPictureWidth && height >= content::kPictureHeight;
  if (taken != large_enough || (!taken && error.find("smaller than 320 x 200") == std::string::npos))
    __builtin_trap();
  if (taken && (block.size() != content::kPictureSize || !content::check_picture(block).empty())) __builtin_trap();
  return 0;
}
