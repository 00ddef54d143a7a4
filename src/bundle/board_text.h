// What a board's page says of the board in words, from its advertisement
// lines and handle: its name, its title and the text for its description,
// link previews, the canvas's label and the hidden lines a screen reader
// reads. The page host (its title and start prompt) and the maker core (for
// the splice that writes a board's page, web/js/splice_page.js) both take
// them from here, so a board is named one way everywhere.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace content {

// The board's name: its first advertisement line without the spaces before
// and after it (which only place it on the screen).
std::string board_name(std::string_view first_line);

// The board's title: its name and " BBS".
std::string board_title(std::string_view first_line);

// Text as it stands in HTML, never markup: &, <, > and " written as &amp;,
// &lt;, &gt; and &quot; (so it may stand in an attribute's value too).
std::string html_text(std::string_view text);

// The texts of a board's page, every one but name HTML-escaped (html_text),
// ready to stand where the splice puts them.
struct BoardPageText {
  std::string name;            // board_name, plain text
  std::string title;           // "NAME BBS"
  std::string description;     // "NAME BBS: LINES" ("NAME BBS" when no line is left)
  std::string og_title;        // "NAME BBS"
  std::string og_description;  // "LINES"
  std::string label;           // "The NAME BBS advertisement show"
  std::string about;           // each line, then "Coded By HANDLE", as <p>LINE</p>
};

// LINES: the advertisement lines after the first, each without its spaces
// before and after, those left empty dropped, joined by ", ". The about text
// has all thirteen lines so trimmed (empty ones dropped) and then the credit
// line the show types.
BoardPageText board_page_text(const std::array<std::string_view, 13>& lines, std::string_view handle);

}  // namespace content
