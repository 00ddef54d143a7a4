// Writing a block as the C++ definition the show links against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// The definition of Picture, MusicModule or CrunchedScreen (with
// CrunchedScreenLength) holding the bytes; kind is "picture", "module" or
// "screen".
std::string block_to_cpp(const std::string& kind, const std::vector<std::uint8_t>& block);

}  // namespace content
