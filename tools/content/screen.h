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

#include "bundle/block_checks.h"  // the screen's figures, limits and check_screen

namespace content {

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

// Code page 437 for a Unicode code point; -1 when it has none.
int cp437_from_unicode(char32_t code_point);

}  // namespace content
