// The words of a board's page, from its lines and handle.
#include "bundle/board_text.h"

namespace content {

namespace {

constexpr std::string_view kBoardSuffix = " BBS";

// Returns a view into the caller's characters, not a copy, so it must not outlive them. Spaces
// inside the line stay.
std::string_view trimmed(std::string_view line) {
  const std::size_t from = line.find_first_not_of(' ');
  // An empty or all-space line has no first character to keep; without this return, substr would
  // be given npos and throw.
  if (from == std::string_view::npos) return {};
  // For "  AB " from is 2 and the last non-space is at 3, so the length is 3 - 2 + 1 = 2.
  return line.substr(from, line.find_last_not_of(' ') - from + 1);
}

}  // namespace

std::string board_name(std::string_view first_line) { return std::string(trimmed(first_line)); }

std::string board_title(std::string_view first_line) { return board_name(first_line) + std::string(kBoardSuffix); }

std::string html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each source character is looked at once, so an ampersand written by an escape is not escaped
  // again. Passing text that is already escaped would escape it twice.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

BoardPageText board_page_text(const std::array<std::string_view, 13>& lines, std::string_view handle) {
  BoardPageText text;
  text.name = board_name(lines[0]);
  const std::string title = board_title(lines[0]);
  std::string told;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = trimmed(lines[i]);
    // Skipped before the separator is added, so "A", "", "B" joins as "A, B" without a doubled
    // comma.
    if (line.empty()) continue;
    if (!told.empty()) told += ", ";
    told += line;
  }
  // Escaping comes last, on the joined plain text, so every part of it is escaped exactly once.
  text.title = html_text(title);
  // With no further lines the title stands alone, without a dangling colon.
  text.description = html_text(told.empty() ? title : title + ": " + told);
  text.og_title = text.title;
  text.og_description = html_text(told);
  text.label = html_text("The " + title + " advertisement show");
  // Starts again at the first line, so the name is part of the about text too.
  for (const std::string_view line : lines) {
    if (!trimmed(line).empty()) text.about += "<p>" + html_text(trimmed(line)) + "</p>";
  }
  text.about += "<p>" + html_text("Coded By " + std::string(handle)) + "</p>";
  return text;
}

}  // namespace content
