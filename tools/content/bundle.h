// Writing the content bundle (its layout: bundle/content_bundle.h) from the
// blocks the build has made and checked. Plain C++ over memory, no file: the
// content command calls it, and so can the same code compiled for the web.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bundle/content_bundle.h"

namespace content {

// The five blocks as the show reads them: the picture block, the crunched
// screen, the module's bytes and its kind, the thirteen advertisement lines
// and the eight-character handle.
struct ContentBlocks {
  std::vector<std::uint8_t> picture;
  std::vector<std::uint8_t> screen;
  std::vector<std::uint8_t> module;
  std::string module_kind = std::string(kHscKind);  // its extension, lower case (music/module_kinds.h)
  std::vector<std::string> lines;
  std::string handle;
};

// The bundle holding the blocks, byte for byte, in the layout's order, of
// the current version (kBundleVersion). The blocks are the checked ones
// (read_content_bundle takes the result back); a block too long for its
// section's length field, a line longer than 255 characters or a kind
// longer than kLongestModuleKind is a programming fault and throws
// std::length_error.
std::vector<std::uint8_t> make_content_bundle(const ContentBlocks& blocks);

}  // namespace content
