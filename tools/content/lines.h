// The advertisement lines and the author's handle: read from their text
// sources, checked, and written out as the C++ definitions the show links.
#pragma once

#include <string>
#include <vector>

#include "bundle/block_checks.h"  // the line count, the handle's length, a board's line and handle rules

namespace content {

constexpr std::size_t kDialUpLineLength = 12;

// Lines source: one entry a line, in double quotes so that leading spaces
// show ("  o-2 DaYZ"); blank lines and lines starting with '#' are skipped.
// Entries 12 and 13 are the dial-up lines. On a fault returns false with the
// reason in error.
bool parse_ad_lines(const std::string& text, std::vector<std::string>& lines, std::string& error);

// Another board's lines.txt: thirteen lines, one entry a line, taken as they
// stand (a line in double quotes loses the quotes, so that trailing spaces
// can show); printable ASCII, at most kLongestBoardLine characters each.
// Blank lines after the thirteenth are ignored. On a fault returns false with
// "line N: reason" in error.
bool parse_board_lines(const std::string& text, std::vector<std::string>& lines, std::string& error);

// Handle source: the first line that is not blank or a '#' comment, eight
// printable characters, the fifth a separator.
bool parse_handle(const std::string& text, std::string& handle, std::string& error);

// Another board's handle.txt: one line of exactly kHandleLength printable
// ASCII characters, taken as it stands (spaces and '#' too); a line break
// after it and blank lines below are allowed. On a fault returns false with
// the reason in error.
bool parse_board_handle(const std::string& text, std::string& handle, std::string& error);

// The definitions of AdLines, HandleHead, HandleSeparator and HandleTail.
std::string lines_to_cpp(const std::vector<std::string>& lines, const std::string& handle);

}  // namespace content
