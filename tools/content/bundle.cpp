// The one writer of the content bundle.
#include "content/bundle.h"

#include <stdexcept>
#include <string>

namespace content {

namespace {

// Appends value as four bytes, the lowest first: 300 goes out as 2Ch, 01h, 00h, 00h. The parameter
// is 64 bits wide so that a longer size reaches the range check whole instead of being cut to 32
// bits on the way in.
void put_u32(std::vector<std::uint8_t>& out, std::uint64_t value) {
  if (value > 0xFFFFFFFFu) throw std::length_error("a content bundle's section is longer than 4 GiB");
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length written counts the payload alone, not the tag or the length field itself.
void put_section(std::vector<std::uint8_t>& out, int index, const std::uint8_t* payload, std::size_t size) {
  const std::string_view tag = kBundleTags[static_cast<std::size_t>(index)];
  out.insert(out.end(), tag.begin(), tag.end());
  put_u32(out, size);
  out.insert(out.end(), payload, payload + size);
}

}  // namespace

std::vector<std::uint8_t> make_content_bundle(const ContentBlocks& blocks) {
  std::vector<std::uint8_t> lines;
  for (const std::string& line : blocks.lines) {
    if (line.size() > 255) throw std::length_error("an advertisement line is longer than 255 characters");
    // A line is one length byte and then its characters, with no terminator, which is why 255 is
    // the limit above.
    lines.push_back(static_cast<std::uint8_t>(line.size()));
    lines.insert(lines.end(), line.begin(), line.end());
  }
  if (blocks.module_kind.size() > kLongestModuleKind)
    throw std::length_error("a module's kind is longer than " + std::to_string(kLongestModuleKind) + " characters");
  // The module section opens with the kind's length and the kind; the module's bytes fill the
  // rest, so their own length is not stored.
  std::vector<std::uint8_t> module(1, static_cast<std::uint8_t>(blocks.module_kind.size()));
  module.insert(module.end(), blocks.module_kind.begin(), blocks.module_kind.end());
  module.insert(module.end(), blocks.module.begin(), blocks.module.end());
  std::vector<std::uint8_t> out(std::begin(kBundleMagic), std::end(kBundleMagic));
  put_u32(out, kBundleVersion);
  put_section(out, 0, blocks.picture.data(), blocks.picture.size());
  put_section(out, 1, blocks.screen.data(), blocks.screen.size());
  put_section(out, 2, module.data(), module.size());
  put_section(out, 3, lines.data(), lines.size());
  put_section(out, 4, reinterpret_cast<const std::uint8_t*>(blocks.handle.data()), blocks.handle.size());
  return out;
}

}  // namespace content
