// The checks of the blocks the show carries, as it reads them: the picture,
// the crunched screen, the advertisement lines and the handle (the module's
// is the player's own, music/module_check.h). The content tool runs them on
// the blocks it makes, and the content bundle's reader on the blocks a page
// carries, so both refuse the same blocks with the same lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace content {

// The picture: "RIX3", width and height (16-bit little-endian), palette type
// AFh, storage type 0, the 768-byte 6-bit palette at kPaletteOffset, the
// 64,000 pixels at kPixelsOffset.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr std::size_t kPaletteOffset = 10;
constexpr std::size_t kPixelsOffset = 778;
constexpr std::size_t kPictureSize = kPixelsOffset + kPictureWidth * kPictureHeight;
// Indices 1 to 7 are kept free of pixels: the show repaints entry 1.
constexpr int kFirstPictureIndex = 8;

// Reports every way the block breaks the layout: size, header, a palette
// component above 63, entry 0 not black, a pixel with index 1 to 7.
std::vector<std::string> check_picture(const std::uint8_t* block, std::size_t size);
std::vector<std::string> check_picture(const std::vector<std::uint8_t>& block);

// The crunched screen: bytes 0-15 set the foreground, 16-23 the background,
// kLineCode starts the next row, then a space run (count - 1), a character
// run (count - 1, character), the blink toggle, the unused codes 28 to 31,
// and every byte from 32 up is a character cell.
constexpr int kScreenRows = 50;
constexpr int kScreenColumns = 80;
constexpr int kMaxRowCells = 75;
constexpr std::uint8_t kLineCode = 24;
constexpr std::uint8_t kSpaceRunCode = 25;
constexpr std::uint8_t kCharacterRunCode = 26;
constexpr std::uint8_t kBlinkToggleCode = 27;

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
// or the unused codes 28 to 31. A block that passes decodes inside the
// screen's 50 rows.
std::vector<std::string> check_screen(const std::uint8_t* block, std::size_t size,
                                      const ScreenLimits& limits = kOurScreenLimits);
std::vector<std::string> check_screen(const std::vector<std::uint8_t>& block,
                                      const ScreenLimits& limits = kOurScreenLimits);

// The advertisement lines and the handle.
constexpr int kAdLineCount = 13;
constexpr std::size_t kHandleLength = 8;
// The longest line that stays on the screen: 12 character cells of 26 pixels.
constexpr std::size_t kLongestBoardLine = 12;

// What is wrong with a board's advertisement line, or "" when nothing is: a
// character that is not printable ASCII (32 to 126), more than
// kLongestBoardLine characters.
std::string board_line_fault(std::string_view line);

// What is wrong with a board's handle, or "" when nothing is: a character
// that is not printable ASCII, a length other than kHandleLength.
std::string board_handle_fault(std::string_view handle);

}  // namespace content
