// Checking and emitting the advertisement lines and the handle.
#include "content/lines.h"

#include <sstream>

namespace content {

namespace {

// Bytes from 80h up are refused whether char is signed (they are below 32) or unsigned (they are
// above 126). An empty string passes.
bool printable(const std::string& s) {
  for (char c : s)
    if (c < 32 || c > 126) return false;
  return true;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The text's lines one by one as std::getline gives them: split at each
// '\n', the piece after the last one a line only when it is not empty.
// Without a stream, so that the board maker's WebAssembly carries no locale
// machinery for it, and without keeping them, so that a file of a million
// line breaks costs no memory.
class TextLines {
 public:
  explicit TextLines(const std::string& text) : text_(text) {}
  // "a\n\nb\n" gives "a", "" and "b", then false: the empty line in the middle counts, the end
  // after the last break does not.
  bool next(std::string& line) {
    if (from_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', from_);
    if (end == std::string::npos) end = text_.size();
    line.assign(text_, from_, end - from_);
    // After a last line without a break this is one past the text's size, so the test at the top
    // is >= and not ==.
    from_ = end + 1;
    return true;
  }

 private:
  // Held by reference: the text must outlive the reader.
  const std::string& text_;
  std::size_t from_ = 0;
};

// The blank test comes first and also takes the empty line, so line[0] is read only when there is
// a character. A '#' after leading spaces does not make a comment.
bool skipped(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos || line[0] == '#'; }

}  // namespace

bool parse_ad_lines(const std::string& text, std::vector<std::string>& lines, std::string& error) {
  lines.clear();
  std::istringstream in(text);
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    // The carriage return must go before the quotes are looked for, or a CR LF file would fail the
    // test of the last character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (skipped(line)) continue;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    // The size test refuses a lone quote, which is both the first and the last character.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') {
      error = where + "an entry is written in double quotes";
      return false;
    }
    // Only the outer quotes go. Quotes and backslashes inside stand for themselves here and are
    // escaped by quoted when the entry is written out.
    std::string entry = line.substr(1, line.size() - 2);
    if (!printable(entry) || entry.size() > 255) {
      error = where + "an entry holds up to 255 printable ASCII characters";
      return false;
    }
    lines.push_back(entry);
  }
  if (lines.size() != static_cast<std::size_t>(kAdLineCount)) {
    error = std::to_string(lines.size()) + " entries, not " + std::to_string(kAdLineCount);
    return false;
  }
  // Reads lines[11] and lines[12], so the count has to be checked first.
  for (int entry = 12; entry <= 13; ++entry) {
    if (lines[entry - 1].size() != kDialUpLineLength) {
      error = "entry " + std::to_string(entry) + " (a dial-up line) is not " + std::to_string(kDialUpLineLength) +
              " characters";
      return false;
    }
  }
  return true;
}

bool parse_board_lines(const std::string& text, std::vector<std::string>& lines, std::string& error) {
  lines.clear();
  // The first thirteen entries are kept; of the rest only whether one is not
  // blank: blank lines after the thirteenth are let pass.
  std::size_t line_number = 0, entry_count = 0;
  std::vector<std::string> entries;
  TextLines in(text);
  for (std::string line; in.next(line);) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
    // Checked once the quotes are off, and for lines after the thirteenth too, so a fault there
    // refuses the file even though the line would not be kept.
    if (const std::string fault = board_line_fault(line); !fault.empty()) {
      error = "line " + std::to_string(line_number) + ": " + fault;
      return false;
    }
    if (entries.size() < static_cast<std::size_t>(kAdLineCount)) {
      entries.push_back(line);
      entry_count = entries.size();
    } else if (!line.empty()) {
      entry_count = line_number;
    }
  }
  if (entry_count != static_cast<std::size_t>(kAdLineCount)) {
    error = std::to_string(entry_count) + " lines, not " + std::to_string(kAdLineCount);
    return false;
  }
  // Handed over only on success; after a refusal lines stays empty, as cleared at the start.
  lines = std::move(entries);
  return true;
}

bool parse_board_handle(const std::string& text, std::string& handle, std::string& error) {
  TextLines in(text);
  std::string line;
  // Fails only for a text of no bytes. A text that is just a line break gives an empty line, which
  // goes to board_handle_fault.
  if (!in.next(line)) {
    error = "empty: the handle is one line of " + std::to_string(kHandleLength) + " characters";
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (const std::string fault = board_handle_fault(line); !fault.empty()) {
    error = fault;
    return false;
  }
  // The carriage return is in the set so that blank lines ending in CR LF pass.
  for (std::string rest; in.next(rest);)
    if (rest.find_first_not_of(" \t\r") != std::string::npos) {
      error = "more than one line: the handle is one line of " + std::to_string(kHandleLength) + " characters";
      return false;
    }
  handle = line;
  return true;
}

bool parse_handle(const std::string& text, std::string& handle, std::string& error) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (skipped(line)) continue;
    // The first line not skipped decides: a bad one is refused without looking further, and
    // nothing after a good one is read.
    if (line.size() != kHandleLength || !printable(line)) {
      error = "the handle is " + std::to_string(kHandleLength) + " printable ASCII characters";
      return false;
    }
    handle = line;
    return true;
  }
  error = "no handle";
  return false;
}

// Expects checked input: thirteen lines for the fixed array size, and a handle of eight
// characters, since substr throws when its start lies past the end. "ABCD-EFG" becomes "ABCD", '-'
// and "EFG"; the array sizes 5 and 4 leave room for the closing NUL.
std::string lines_to_cpp(const std::vector<std::string>& lines, const std::string& handle) {
  std::ostringstream out;
  out << "// Generated from assets/ by bbstro-content: the advertisement lines and the handle.\n"
      << "#include \"assets/assets.h\"\n\n"
      << "const pc::String255 AdLines[13] = {\n";
  for (const auto& line : lines) out << "    pc::String255(" << quoted(line) << "),\n";
  // Kept as a string for the comparisons below. In a character literal the apostrophe and the
  // backslash need escaping but a double quote does not, so quoted would not serve here.
  const std::string separator = handle.substr(4, 1);
  out << "};\n\n"
      << "const char HandleHead[5] = " << quoted(handle.substr(0, 4)) << ";\n"
      << "const char HandleSeparator = '" << (separator == "'" || separator == "\\" ? "\\" : "") << separator
      << "';\n"
      << "const char HandleTail[4] = " << quoted(handle.substr(5, 3)) << ";\n";
  return out.str();
}

}  // namespace content
