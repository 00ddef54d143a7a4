// Fuzzes the reading of a board's lines.txt and handle.txt through
// content::board_lines and board_handle, as the build and the board maker
// call them: the first byte picks which file the rest is. What is accepted must keep the limits, and
// the C++ written from it must hold exactly the accepted text: each string
// and character literal, read back, is the line or the piece of the handle.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "content/board.h"
#include "content/lines.h"

namespace {

// The literal that starts at text[at] (a quote), unescaped; at moves past it.
std::string literal_at(const std::string& text, std::size_t& at) {
  const char quote = text[at++];
  std::string value;
  while (at < text.size() && text[at] != quote) {
    if (text[at] == '\\') ++at;
    if (at < text.size()) value += text[at++];
  }
  ++at;
  return value;
}

// The literals of the generated source, in order.
std::vector<std::string> literals_of(const std::string& source) {
  std::vector<std::string> found;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("//", 0) == 0 || line.rfind("#include", 0) == 0) continue;
    for (std::size_t at = 0; at < line.size();) {
      if (line[at] == '"' || line[at] == '\'') {
        found.push_back(literal_at(line, at));
      } else {
        ++at;
      }
    }
  }
  return found;
}

bool printable(const std::string& s) {
  for (char c : s)
    if (c < 32 || c > 126) return false;
  return true;
}

const std::vector<std::string> kSomeLines(13, "BBS");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> lines = kSomeLines;
  std::string handle = "ABCD/EFG", error;
  // A file that is no text is refused as such, whichever it is.
  const std::string fault = content::board_text_fault(text);
  if (!fault.empty()) {
    const bool taken = data[0] & 1 ? content::board_handle(text, handle, error)
                                   : content::board_lines(text, lines, error);
    if (taken || error != fault) __builtin_trap();
    return 0;
  }
  if (data[0] & 1) {
    if (!content::board_handle(text, handle, error)) {
      if (error.empty()) __builtin_trap();  // a refusal always says why
      return 0;
    }
    if (handle.size() != content::kHandleLength || !printable(handle)) __builtin_trap();
  } else {
    if (!content::board_lines(text, lines, error)) {
      if (error.empty()) __builtin_trap();
      return 0;
    }
    if (lines.size() != static_cast<std::size_t>(content::kAdLineCount)) __builtin_trap();
    for (const auto& line : lines)
      if (line.size() > content::kLongestBoardLine || !printable(line)) __builtin_trap();
  }
  const std::vector<std::string> found = literals_of(content::lines_to_cpp(lines, handle));
  std::vector<std::string> expected = lines;
  expected.push_back(handle.substr(0, 4));
  expected.push_back(handle.substr(4, 1));
  expected.push_back(handle.substr(5, 3));
  if (found != expected) __builtin_trap();
  return 0;
}
