// Copies a checked content bundle into the carried blocks' storage.
#include "bundle/content_loader.h"

#include <cstring>

#include "assets/loaded_content.h"
#include "bundle/content_bundle.h"

namespace {

// Set at the end of a successful load and never cleared, so a bundle refused later leaves it true,
// as the earlier content is still in place.
bool Loaded = false;

// Covers every screen length the reader accepts, so only the module needs a capacity test at run
// time.
static_assert(content::kLargestBundleScreen <= kLoadedBlockCapacity);

}  // namespace

std::string load_content_bundle(const std::uint8_t* bytes, std::size_t size) {
  content::ContentView view;
  std::string error;
  if (!content::read_content_bundle(bytes, size, view, error)) return error;
  // The last refusal: it comes before the first write, so a refused bundle changes nothing.
  if (view.module_size > kLoadedBlockCapacity)
    return "the module: " + std::to_string(view.module_size) + " bytes, more than the staging's " +
           std::to_string(kLoadedBlockCapacity);
  std::memcpy(loaded::picture, view.picture, view.picture_size);
  // Cleared first, so a module shorter than the one before is followed by zeros, not by old bytes.
  std::memset(loaded::module, 0, sizeof loaded::module);
  std::memcpy(loaded::module, view.module, view.module_size);
  loaded::module_size = static_cast<unsigned>(view.module_size);
  // The table's own characters: they outlive every bundle.
  loaded::module_kind = view.module_kind->extension;
  std::memset(loaded::screen, 0, sizeof loaded::screen);
  std::memcpy(loaded::screen, view.screen, view.screen_size);
  loaded::screen_size = static_cast<std::uint16_t>(view.screen_size);
  for (std::size_t i = 0; i < 13; ++i) loaded::ad_lines[i] = pc::String255(view.lines[i]);
  std::memset(loaded::handle_head, 0, sizeof loaded::handle_head);
  // "ABCD-XYZ" becomes "ABCD", '-' and "XYZ"; these offsets hold because the reader accepts only 8
  // characters.
  std::memcpy(loaded::handle_head, view.handle.data(), 4);
  loaded::handle_separator = view.handle[4];
  std::memset(loaded::handle_tail, 0, sizeof loaded::handle_tail);
  std::memcpy(loaded::handle_tail, view.handle.data() + 5, 3);
  Loaded = true;
  return {};
}

bool content_loaded() { return Loaded; }
