// Fuzzes the ANSI screen reader with any file, SAUCE record or not. What it
// accepts must crunch into a block the board's screen check passes and that
// decodes back to exactly the cells it laid out; content::board_screen, as
// the build and the board maker call it, must give that block or the
// reader's refusal, or refuse a file that is no text (board_text_fault).
#include <cstdint>
#include <string>
#include <vector>

#include "content/ansi.h"
#include "content/board.h"
#include "content/screen.h"
#include "textmode/crunched_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  content::ScreenRows rows;
  std::string error;
  std::vector<std::uint8_t> board_block;
  std::string board_error;
  const bool taken = content::board_screen(bytes, board_block, board_error);
  // A file over the limit is refused by its size before it is read.
  if (size > content::largest_board_file(content::BoardFile::screen)) {
    if (taken || board_error != content::board_file_size_fault(content::BoardFile::screen, size)) __builtin_trap();
    return 0;
  }
  // A file that is no text is refused as such, before it is laid out.
  if (const std::string fault = content::board_text_fault(bytes); !fault.empty()) {
    if (taken || board_error != fault) __builtin_trap();
    return 0;
  }
  if (!content::parse_ansi_screen(bytes, rows, error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    if (taken || board_error != error) __builtin_trap();
    return 0;
  }
  if (rows.size() > static_cast<std::size_t>(content::kBoardScreenRows)) __builtin_trap();
  const std::vector<std::uint8_t> block = content::encode_screen(rows);
  if (!content::check_screen(block, content::kBoardScreenLimits).empty()) __builtin_trap();
  if (!taken || board_block != block) __builtin_trap();
  std::vector<std::uint8_t> cells(kTextScreenSize, 0);
  decode_crunched_screen(block.data(), cells.data(), static_cast<std::uint16_t>(block.size()), cells.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() > static_cast<std::size_t>(content::kScreenColumns)) __builtin_trap();
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      if (cells[r * 160 + c * 2] != rows[r][c].character || cells[r * 160 + c * 2 + 1] != rows[r][c].attribute)
        __builtin_trap();
  }
  return 0;
}
