// Code page 437 as today's terminals and text files want it: each of the 256
// codes decoded to UTF-8, the console's control characters kept as controls,
// and the DOS prompt's view of a final text screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display.h"

namespace host {

// The Unicode code point of the glyph that code page 437 shows for ch
// (0 and FFh show as blanks: space and no-break space).
char32_t cp437_glyph(std::uint8_t ch);

// Appends the glyph of ch, in UTF-8.
void append_cp437_glyph(std::string& out, std::uint8_t ch);

// Appends a character as the console wrote it: bell, backspace, line feed and
// carriage return are controls there and stay controls; every other code is
// its glyph.
void append_console_char(std::string& out, std::uint8_t ch);

// What the DOS prompt shows when the program ends in a text mode: the rows
// of the text screen from the top down to the cursor's row, trailing blanks
// trimmed, one line each in UTF-8. A blank cursor row is left out (the
// prompt goes there). Empty for a graphics mode.
std::string final_screen_text(const pc::DisplayState& display);

}  // namespace host
