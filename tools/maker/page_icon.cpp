// The page's icon as a PNG of stored (uncompressed) zlib blocks.
#include "maker/page_icon.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "bundle/block_checks.h"
#include "host/common/icon.h"

namespace page_icon {

namespace {

// The reflected CRC-32 that PNG uses, a byte at a time through a table built on first use.
// Inverting on entry and exit lets a previous result be passed as crc to continue over further
// bytes; size 0 returns crc unchanged.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // Eight shifts, one per bit. For n = 128, seven plain shifts bring the bit down to 1 and the
      // eighth gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The checksum that closes a zlib stream. Both sums are reduced at every byte, so they stay below
// 65521 and fit 16 bits each. No bytes give 1; the single byte 1 gives a = 2, b = 2, so
// 0x00020002.
std::uint32_t adler32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t x : bytes) {
    a = (a + x) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// Highest byte first, the order PNG and the zlib checksum need: 32 is written 00 00 00 20.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view kind, const std::vector<std::uint8_t>& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  // Marks where the type begins, since the CRC covers type and data but not the length before
  // them.
  const std::size_t from = out.size();
  out.insert(out.end(), kind.begin(), kind.end());
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, crc32(out.data() + from, out.size() - from));
}

}  // namespace

std::vector<std::uint8_t> stored_png(const std::uint8_t* rgb, int width, int height) {
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> raw;
  raw.reserve((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter 0: the row as it is
    const std::uint8_t* line = rgb + row * static_cast<std::size_t>(y);
    raw.insert(raw.end(), line, line + row);
  }
  constexpr std::size_t kLargestBlock = 65535;
  std::vector<std::uint8_t> stream = {0x78, 0x01};
  std::size_t at = 0;
  // Runs at least once, so even empty input gets the final block a deflate stream must have.
  do {
    const std::size_t n = std::min(kLargestBlock, raw.size() - at);
    const bool last = at + n >= raw.size();
    // Bit 0 marks the last block and the two type bits are zero for stored; the rest of the byte
    // is padding.
    stream.push_back(last ? 1 : 0);
    // Length, then its complement, low byte first. A 32 x 32 icon has 32 rows of 97 bytes, 3104 or
    // 0x0C20, so 20 0C DF F3 in a single block.
    stream.push_back(static_cast<std::uint8_t>(n & 0xFF));
    stream.push_back(static_cast<std::uint8_t>(n >> 8));
    stream.push_back(static_cast<std::uint8_t>(~n & 0xFF));
    stream.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
    stream.insert(stream.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                  raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  // Taken over the raw rows, not over the stream with its block headers.
  put_u32(stream, adler32(raw));

  std::vector<std::uint8_t> header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, filter set 0, not interlaced
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", stream);
  put_chunk(png, "IEND", {});
  return png;
}

std::vector<std::uint8_t> icon_png(const std::uint8_t* picture_block) {
  const std::vector<std::uint8_t> rgba =
      host::picture_icon(picture_block + content::kPaletteOffset, picture_block + content::kPixelsOffset, kSize);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(rgba.size() / 4 * 3);
  // Keeps the first three bytes of every four and drops the fourth, as stored_png expects three a
  // pixel.
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    rgb.insert(rgb.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i),
               rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
  return stored_png(rgb.data(), kSize, kSize);
}

}  // namespace page_icon
