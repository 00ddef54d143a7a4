// The advertisement screen's editable source and its crunched encoding.
//
// Source: lines before a line "---" are notes for the reader; every line after
// it is one text row. In a row, {F} sets the foreground (0-15), {F,B} the
// foreground and background (0-7), {,B} the background alone, {{ is a brace,
// and a row that starts with {c} is centred in the 80 columns. Colours carry
// on from row to row. Characters are UTF-8 and must exist in code page 437.
// Trailing spaces are not cells: the decoder never reaches them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

constexpr int kScreenRows = 50;
constexpr int kScreenColumns = 80;
constexpr int kMaxRowCells = 75;

struct Cell {
  std::uint8_t character = 0;
  std::uint8_t attribute = 0;
  bool operator==(const Cell&) const = default;
};

using ScreenRows = std::vector<std::vector<Cell>>;  // each row's written cells, left to right

// Parses the markup; on a fault returns false with "line N: reason" in error.
bool parse_screen_source(const std::string& text, ScreenRows& rows, std::string& error);

// Encodes the rows as colour codes, runs where they save bytes, literals and
// one line code per row, padded with line codes to kScreenRows rows.
std::vector<std::uint8_t> encode_screen(const ScreenRows& rows);

// What a screen may do beyond the format itself.
struct ScreenLimits {
  int widest_row;    // cells a row may hold
  int content_rows;  // rows from the top that may hold cells
  bool blink;        // whether the blink toggle may be used
};
// Our screen: rows of at most 75 cells in rows 0 to 40, no blink.
constexpr ScreenLimits kOurScreenLimits{kMaxRowCells, 41, false};
// Another board's ANSI screen: the full 80 columns, blinking allowed.
constexpr ScreenLimits kBoardScreenLimits{kScreenColumns, 41, true};

// Reports every way the block breaks the screen's format or the limits: a run
// cut off at the end, cells below the rows allowed, rows wider than allowed,
// a line code count other than kScreenRows, blink toggles where not allowed
// or the unused codes 28 to 31.
std::vector<std::string> check_screen(const std::vector<std::uint8_t>& block,
                                      const ScreenLimits& limits = kOurScreenLimits);

// Code page 437 for a Unicode code point; -1 when it has none.
int cp437_from_unicode(char32_t code_point);

}  // namespace content
