// Laying out an ANSI art file the way a DOS ANSI driver draws it on an
// 80-column colour text screen, cell by cell, then reading the grid back as
// rows of written cells for the crunched encoder.
#include "content/ansi.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace content {

namespace {

constexpr int kColumns = 80;
constexpr char kEscape = 27;
constexpr char kEndOfText = 26;  // Ctrl-Z: the text ends, a SAUCE record may follow
constexpr std::size_t kSauceSize = 128;
constexpr std::size_t kCommentLineSize = 64;
constexpr int kLongestSequence = 64;  // bytes of parameters an escape sequence may hold
constexpr int kFarthestRow = 10000;   // the cursor goes no further down than this

// ANSI colour numbers (red first) to the PC's attribute colours (blue first).
constexpr std::array<std::uint8_t, 8> kPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

// What the SAUCE record at the end of the file tells, when there is one.
struct Sauce {
  int width = 0;             // character width, 0 when not given
  bool ice_colours = false;  // the blink bit means a bright background
  bool binary_text = false;  // not ANSI at all: character and attribute pairs
};

// Cuts the SAUCE record and its comment block off the bytes and reads them.
std::optional<Sauce> take_sauce(std::string& bytes) {
  if (bytes.size() < kSauceSize) return std::nullopt;
  const std::size_t at = bytes.size() - kSauceSize;
  if (bytes.compare(at, 5, "SAUCE") != 0) return std::nullopt;
  const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(bytes[at + offset]); };
  Sauce sauce;
  const int data_type = byte(94);
  if (data_type == 1) sauce.width = byte(96) | (byte(97) << 8);
  sauce.binary_text = data_type == 5;
  sauce.ice_colours = (byte(105) & 1) != 0;
  std::size_t cut = at;
  const std::size_t comments = byte(104);
  const std::size_t comment_block = 5 + comments * kCommentLineSize;
  if (comments > 0 && cut >= comment_block && bytes.compare(cut - comment_block, 5, "COMNT") == 0)
    cut -= comment_block;
  bytes.resize(cut);
  return sauce;
}

// The cells drawn so far, row by row; a cell nothing wrote is nullopt.
struct Grid {
  std::vector<std::array<std::optional<Cell>, kColumns>> rows;
  void put(int row, int column, Cell cell) {
    if (static_cast<std::size_t>(row) >= rows.size()) rows.resize(row + 1);
    rows[row][column] = cell;
  }
  // Erases columns from to to (inclusive) of a row the way the ANSI driver
  // does: with spaces in the current colours, which on black is nothing.
  // False when coloured spaces would fall below the rows the screen shows.
  bool erase(int row, int from, int to, std::uint8_t attribute) {
    if ((attribute & 0x70) != 0 && row >= kBoardScreenRows) return false;
    for (int c = std::max(0, from); c <= std::min(kColumns - 1, to); ++c) {
      if ((attribute & 0x70) == 0) {
        if (static_cast<std::size_t>(row) < rows.size()) rows[row][c].reset();
      } else {
        put(row, c, Cell{' ', attribute});
      }
    }
    return true;
  }
};

// The colour state that SGR parameters change. The text mode has eight
// backgrounds, and its attribute bit 7 blinks the cell: a bright background
// (iCE colours, or 100-107) is shown as its dim form.
struct Pen {
  int foreground = 7, background = 0;
  bool bold = false, bright_foreground = false, blink = false, reverse = false;
  std::uint8_t attribute(bool ice_colours) const {
    int fg = foreground | (bold || bright_foreground ? 8 : 0), bg = background;
    if (reverse) fg = background | (fg & 8), bg = foreground;
    const bool blinks = blink && !ice_colours;
    return static_cast<std::uint8_t>((blinks ? 0x80 : 0) | (bg & 7) << 4 | (fg & 15));
  }
  void apply(int code) {
    if (code == 0) *this = Pen{};
    else if (code == 1) bold = true;
    else if (code == 2 || code == 22) bold = false;
    else if (code == 5 || code == 6) blink = true;
    else if (code == 25) blink = false;
    else if (code == 7) reverse = true;
    else if (code == 27) reverse = false;
    else if (code >= 30 && code <= 37) foreground = kPcColour[code - 30], bright_foreground = false;
    else if (code == 39) foreground = 7, bright_foreground = false;
    else if (code >= 40 && code <= 47) background = kPcColour[code - 40];
    else if (code == 49) background = 0;
    else if (code >= 90 && code <= 97) foreground = kPcColour[code - 90], bright_foreground = true;
    else if (code >= 100 && code <= 107) background = kPcColour[code - 100];
  }
};

// The parameters of one escape sequence: numbers separated by ';', each
// missing one given as -1.
std::vector<int> parameters_of(const std::string& text) {
  std::vector<int> values;
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') value = std::min(9999, (value < 0 ? 0 : value * 10) + (c - '0'));
    else if (c == ';') values.push_back(value), value = -1;
  }
  values.push_back(value);
  return values;
}

int count_of(const std::vector<int>& p, std::size_t i) { return i < p.size() && p[i] > 0 ? p[i] : 1; }

}  // namespace

bool parse_ansi_screen(const std::string& file, ScreenRows& rows, std::string& error) {
  rows.clear();
  std::string bytes = file;
  const std::optional<Sauce> sauce = take_sauce(bytes);
  const auto end = bytes.find(kEndOfText);
  if (end != std::string::npos) bytes.resize(end);
  if (sauce && sauce->binary_text) {
    error = "the SAUCE record says binary text, not an ANSI file";
    return false;
  }
  if (sauce && sauce->width > kColumns) {
    error = "the SAUCE record says " + std::to_string(sauce->width) + " columns, wider than 80";
    return false;
  }
  const bool wraps = sauce.has_value();
  const bool ice_colours = sauce && sauce->ice_colours;

  Grid grid;
  Pen pen;
  int row = 0, column = 0, saved_row = 0, saved_column = 0, line = 1;
  const auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(line) + ": " + why;
    return false;
  };
  const auto too_long = [](int at_row) {
    return "content in row " + std::to_string(at_row + 1) + ", longer than the " + std::to_string(kBoardScreenRows) +
           " rows the screen shows";
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == kEscape && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // Parameter bytes 30h to 3Fh, intermediates 20h to 2Fh, a final byte
      // 40h to 7Eh; any other byte abandons the sequence and is read again.
      std::size_t j = i + 2;
      while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x3F) ++j;
      if (j >= bytes.size()) return fail("an escape sequence is cut off at the end of the file");
      if (j - i > kLongestSequence)
        return fail("an escape sequence longer than " + std::to_string(kLongestSequence) + " bytes");
      if (bytes[j] < 0x40 || bytes[j] > 0x7E) {
        i = j - 1;
        continue;
      }
      const std::vector<int> p = parameters_of(bytes.substr(i + 2, j - i - 2));
      const bool private_mode = j > i + 2 && bytes[i + 2] >= 0x3C;
      const int here = std::min(kColumns - 1, column);
      switch (private_mode ? '\0' : bytes[j]) {
        case 'm':
          for (int code : p) pen.apply(code < 0 ? 0 : code);
          break;
        case 'A':
          row = std::max(0, row - count_of(p, 0));
          break;
        case 'B':
          row += count_of(p, 0);
          break;
        case 'C':
          column = std::min(kColumns - 1, here + count_of(p, 0));
          break;
        case 'D':
          column = std::max(0, here - count_of(p, 0));
          break;
        case 'H':
        case 'f':
          row = count_of(p, 0) - 1;
          column = std::min(kColumns, count_of(p, 1)) - 1;
          break;
        case 's':
          saved_row = row, saved_column = column;
          break;
        case 'u':
          row = saved_row, column = saved_column;
          break;
        case 'J':
          if (p[0] == 2) grid.rows.clear(), row = 0, column = 0;
          break;
        case 'K': {
          const int from = p[0] <= 0 ? here : 0, to = p[0] == 1 ? here : kColumns - 1;
          if (p[0] <= 2 && !grid.erase(row, from, to, pen.attribute(ice_colours))) return fail(too_long(row));
          break;
        }
        default:
          break;  // modes and the rest: nothing to draw
      }
      row = std::min(row, kFarthestRow);
      i = j;
      continue;
    }
    // clang-format off
    if (c == '\r') { column = 0; continue; }
    if (c == '\n') { column = 0, row = std::min(row + 1, kFarthestRow), ++line; continue; }
    if (c == '\t') { column = std::min(kColumns, (column / 8 + 1) * 8); continue; }
    if (c == '\b') { column = std::max(0, std::min(kColumns - 1, column) - 1); continue; }
    // clang-format on
    if (c == '\a') continue;
    const Cell cell{static_cast<std::uint8_t>(c), pen.attribute(ice_colours)};
    // A blank on black shows nothing, so one beyond the edges is let pass:
    // many files end their rows or the file with a few spaces.
    const bool blank = (cell.character == ' ' || cell.character == 0 || cell.character == 255) &&
                       (cell.attribute & 0x70) == 0;
    if (column >= kColumns) {
      if (!wraps) {
        if (blank) continue;
        return fail("more than 80 columns (a SAUCE record giving the width lets a row wrap at column 80)");
      }
      column = 0, row = std::min(row + 1, kFarthestRow);
    }
    if (row >= kBoardScreenRows) {
      if (blank) {
        ++column;
        continue;
      }
      return fail(too_long(row));
    }
    grid.put(row, column, cell);
    ++column;
  }
  // Rows of written cells; a cell left unwritten between two written ones is
  // a black blank, and blanks at the end of a row are not cells at all.
  for (const auto& grid_row : grid.rows) {
    std::vector<Cell> out;
    for (const auto& cell : grid_row) out.push_back(cell.value_or(Cell{' ', 0}));
    while (!out.empty() && out.back().character == ' ' && (out.back().attribute & 0x70) == 0) out.pop_back();
    rows.push_back(std::move(out));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return true;
}

}  // namespace content
