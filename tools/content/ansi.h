// Another board's text screen: an ANSI art file (code page 437 text with
// escape sequences for colours and cursor moves, as the DOS ANSI editors
// save it) laid out into the rows the crunched encoder takes.
#pragma once

#include <string>

#include "content/screen.h"

namespace content {

// Rows of content a board's screen may have: what the scroller brings into
// view with the bottom rows of the buffer left empty.
constexpr int kBoardScreenRows = 41;

// Lays out an ANSI file's bytes. Understood: ESC[...m colours (0 reset,
// 1 bold = bright foreground, 2 and 22 normal, 5 and 6 blink, 25 no blink,
// 7 and 27 reverse, 30-37 and 90-97 foreground, 40-47 and 100-107
// background, 39 and 49 the defaults), the cursor moves ESC[nA/B/C/D,
// ESC[r;cH and ESC[r;cf, ESC[s and ESC[u, ESC[2J and ESC[0/1/2K; CR, LF, TAB
// and backspace; a Ctrl-Z ends the text and a SAUCE record after it is read
// for the width and the iCE colours flag. Other bytes, control bytes too, are
// code page 437 glyphs. The cursor stays on column 80 after writing it, so
// that a line break there starts the next row once. A row wraps after column
// 80 only when a SAUCE record says the art is at most 80 columns wide;
// otherwise a character beyond column 80 is refused, as is content below row
// 41 (blanks on black beyond the edges show nothing and are let pass). The
// text mode blinks instead of showing bright backgrounds, so these (iCE
// colours and 100-107) are shown as their dim forms. On a fault returns false
// with "line N: reason" or the SAUCE record's fault in error.
bool parse_ansi_screen(const std::string& bytes, ScreenRows& rows, std::string& error);

}  // namespace content
