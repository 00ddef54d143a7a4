// Fuzzes the crunched screen decoder: any block, any destination size. The
// block and the destination are heap blocks of exactly their sizes, so the
// sanitizer catches a read past the block or a write past the destination;
// and what lands in a small destination must be the start of what lands in a
// full screen.
#include <cstdint>
#include <cstring>
#include <vector>

#include "textmode/crunched_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t destination_size = (data[0] | (data[1] << 8)) % (kTextScreenSize + 1);
  const std::vector<std::uint8_t> block(data + 2, data + size);
  const auto length = static_cast<std::uint16_t>(block.size() > 65535 ? 65535 : block.size());
  const std::uint8_t* source = block.empty() ? nullptr : block.data();

  std::vector<std::uint8_t> small(destination_size, 0);
  std::vector<std::uint8_t> full(kTextScreenSize, 0);
  decode_crunched_screen(source, small.data(), length, small.size());
  decode_crunched_screen(source, full.data(), length, full.size());
  const std::size_t whole_cells = destination_size & ~std::size_t{1};
  if (whole_cells > 0 && std::memcmp(small.data(), full.data(), whole_cells) != 0) __builtin_trap();
  return 0;
}
