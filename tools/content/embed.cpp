// Emitting blocks as initialised byte arrays, sixteen bytes a line.
#include "content/embed.h"

#include <sstream>

namespace content {

std::string block_to_cpp(const std::string& kind, const std::vector<std::uint8_t>& block) {
  std::ostringstream out;
  out << "// Generated from assets/ by bbstro-content: do not edit.\n#include \"assets/assets.h\"\n\n";
  if (kind == "picture") out << "alignas(16) const std::uint8_t Picture[" << block.size() << "] = {";
  else if (kind == "module") out << "alignas(16) const std::uint8_t MusicModule[" << block.size() << "] = {";
  else out << "const std::uint8_t CrunchedScreen[" << block.size() << "] = {";
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    out << ' ' << static_cast<unsigned>(block[i]) << ',';
  }
  out << "\n};\n";
  if (kind == "screen") out << "const std::uint16_t CrunchedScreenLength = " << block.size() << ";\n";
  return out.str();
}

}  // namespace content
