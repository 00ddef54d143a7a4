// Fuzzes the reader of the content bundle, which a page loads from its own
// text, where a sysop may have edited it. A bundle it takes must have every
// block inside the input and pass the blocks' checks, and must be exactly
// what the one writer makes of the blocks read from it (a bundle of version
// 1 comes back in the current version, its module's kind HSC-Tracker, and
// that bundle is read back to the same blocks).
#include <cstdint>
#include <string>
#include <vector>

#include "bundle/block_checks.h"
#include "bundle/content_bundle.h"
#include "content/bundle.h"
#include "music/module_check.h"
#include "music/module_kinds.h"

namespace {

bool inside(const std::uint8_t* p, std::size_t n, const std::uint8_t* data, std::size_t size) {
  return p >= data && n <= size && p - data <= static_cast<std::ptrdiff_t>(size - n);
}

bool inside(std::string_view s, const std::uint8_t* data, std::size_t size) {
  return inside(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  content::ContentView view;
  std::string error;
  if (!content::read_content_bundle(data, size, view, error)) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();  // one line saying why
    return 0;
  }
  if (!error.empty()) __builtin_trap();
  if (!inside(view.picture, view.picture_size, data, size) || !inside(view.screen, view.screen_size, data, size) ||
      !inside(view.module, view.module_size, data, size) || !inside(view.handle, data, size))
    __builtin_trap();
  if (!content::check_picture(view.picture, view.picture_size).empty() ||
      !content::check_screen(view.screen, view.screen_size, content::kBoardScreenLimits).empty() ||
      view.module_kind == nullptr || find_module_kind(view.module_kind->extension) != view.module_kind ||
      !module_faults(*view.module_kind, view.module, view.module_size).empty())
    __builtin_trap();
  content::ContentBlocks blocks;
  blocks.picture.assign(view.picture, view.picture + view.picture_size);
  blocks.screen.assign(view.screen, view.screen + view.screen_size);
  blocks.module.assign(view.module, view.module + view.module_size);
  blocks.module_kind = std::string(view.module_kind->extension);
  for (std::string_view line : view.lines) {
    if (!inside(line, data, size) || !content::board_line_fault(line).empty()) __builtin_trap();
    blocks.lines.emplace_back(line);
  }
  blocks.handle = std::string(view.handle);
  const std::vector<std::uint8_t> again = content::make_content_bundle(blocks);
  const std::uint32_t version = data[8] | data[9] << 8 | data[10] << 16 | static_cast<std::uint32_t>(data[11]) << 24;
  if (version == content::kBundleVersion) {
    if (again != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();
    return 0;
  }
  content::ContentView back;
  if (!content::read_content_bundle(again.data(), again.size(), back, error) ||
      back.module_kind != view.module_kind || back.module_size != view.module_size ||
      back.picture_size != view.picture_size || back.screen_size != view.screen_size || back.lines != view.lines ||
      back.handle != view.handle)
    __builtin_trap();
  return 0;
}
