// The picture's, the crunched screen's, the lines' and the handle's checks.
#include "bundle/block_checks.h"

namespace content {

namespace {

constexpr int W = kPictureWidth;
constexpr int H = kPictureHeight;

// The first character of text that is not printable ASCII, or -1.
int first_unprintable(std::string_view text) {
  // Where char is signed, bytes from 128 up are negative and c < 32 catches them; where it is
  // unsigned, c > 126 does. The cast returns them as 128 to 255 either way, so a found character
  // cannot be mistaken for the -1 of clean text.
  for (char c : text)
    if (c < 32 || c > 126) return static_cast<unsigned char>(c);
  return -1;
}

}  // namespace

std::vector<std::string> check_picture(const std::uint8_t* block, std::size_t size) {
  std::vector<std::string> faults;
  // A wrong size ends the check at once, because every read below uses a fixed offset that is
  // inside the block only when it has all 64,778 bytes.
  if (size != kPictureSize) {
    faults.push_back("picture is " + std::to_string(size) + " bytes, not " + std::to_string(kPictureSize));
    return faults;
  }
  // Low byte first: 320 is stored as 40h 01h, and 40h | 01h << 8 gives 320 again.
  const auto word = [&](std::size_t at) { return block[at] | (block[at + 1] << 8); };
  if (block[0] != 'R' || block[1] != 'I' || block[2] != 'X' || block[3] != '3') faults.push_back("magic is not RIX3");
  if (word(4) != W || word(6) != H) faults.push_back("size in the header is not 320 x 200");
  if (block[8] != 0xAF || block[9] != 0x00) faults.push_back("palette or storage type is not AFh, 00h");
  // Three components an entry, so i / 3 names the entry: component 10 belongs to entry 3. Only the
  // first bad one is reported.
  for (std::size_t i = 0; i < 768; ++i)
    if (block[kPaletteOffset + i] > 63) {
      faults.push_back("palette entry " + std::to_string(i / 3) + " has a component above 63");
      break;
    }
  if (block[kPaletteOffset] != 0 || block[kPaletteOffset + 1] != 0 || block[kPaletteOffset + 2] != 0)
    faults.push_back("palette entry 0 is not black");
  // Pixels lie row by row, so i = 643 is pixel (3, 2). Index 0 is allowed; the first pixel of 1 to
  // 7 is reported and ends the scan, which keeps a bad picture from giving thousands of lines.
  for (std::size_t i = 0; i < static_cast<std::size_t>(W * H); ++i) {
    const std::uint8_t index = block[kPixelsOffset + i];
    if (index >= 1 && index < kFirstPictureIndex) {
      faults.push_back("pixel (" + std::to_string(i % W) + ", " + std::to_string(i / W) + ") uses index " +
                       std::to_string(index));
      break;
    }
  }
  return faults;
}

std::vector<std::string> check_picture(const std::vector<std::uint8_t>& block) {
  return check_picture(block.data(), block.size());
}

std::vector<std::string> check_screen(const std::uint8_t* block, std::size_t size, const ScreenLimits& limits) {
  std::vector<std::string> faults;
  if (size > 65535) faults.push_back("block longer than a 16-bit length can pass");
  std::size_t next = 0;
  int row = 0;
  int row_cells = 0;
  // Only a strictly wider row replaces this one, so of several equally wide rows the first is
  // named.
  int widest_row = -1;
  int widest = 0;
  bool outside = false;
  bool blink = false;
  bool unused = false;
  // Counts cells without decoding them. Rows start at 0, so content_rows of 41 allows rows 0 to
  // 40. It only raises flags and maxima, so each kind of breach gives one fault line after the
  // loop, however often it occurs.
  const auto write = [&](unsigned count) {
    if (row >= limits.content_rows) outside = true;
    row_cells += static_cast<int>(count);
    if (row_cells > widest) {
      widest = row_cells;
      widest_row = row;
    }
  };
  while (next < size) {
    const std::uint8_t code = block[next++];
    if (code == kLineCode) {
      ++row;
      row_cells = 0;
    } else if (code == kSpaceRunCode) {
      // The count byte must be there before it is read; the break still lets the checks after the
      // loop report what was met so far.
      if (next >= size) {
        faults.push_back("the block ends inside a space run");
        break;
      }
      // The stored count is one less than the run: 0 writes one cell, 255 writes 256.
      write(block[next++] + 1u);
    } else if (code == kCharacterRunCode) {
      // Two bytes must follow, at next and next + 1. With size 10 and the code at 8, next is 9 and
      // the character is missing.
      if (next + 1 >= size) {
        faults.push_back("the block ends inside a character run");
        break;
      }
      write(block[next] + 1u);
      // The character is stepped over unread, so a 24 in that place is not counted as a line code.
      next += 2;
    } else if (code == kBlinkToggleCode) {
      blink = true;
    } else if (code >= 28 && code <= 31) {
      unused = true;
    } else if (code >= 32) {
      // Codes 0 to 23 match no branch: a colour change takes no cell.
      write(1);
    }
  }
  // row has counted the line codes, so the last row needs its code as well: 50 in all, not 49
  // between the rows.
  if (row != kScreenRows)
    faults.push_back("meets " + std::to_string(row) + " line codes, not " + std::to_string(kScreenRows));
  if (outside) faults.push_back("writes cells below row " + std::to_string(limits.content_rows - 1));
  if (widest > limits.widest_row)
    faults.push_back("row " + std::to_string(widest_row) + " is " + std::to_string(widest) +
                     " cells wide, more than " + std::to_string(limits.widest_row));
  if (blink && !limits.blink) faults.push_back("uses the blink toggle");
  if (unused) faults.push_back("uses the unused codes 28 to 31");
  return faults;
}

std::vector<std::string> check_screen(const std::vector<std::uint8_t>& block, const ScreenLimits& limits) {
  return check_screen(block.data(), block.size(), limits);
}

std::string board_line_fault(std::string_view line) {
  if (const int c = first_unprintable(line); c >= 0)
    return "character " + std::to_string(c) + " is not printable ASCII (32 to 126)";
  if (line.size() > kLongestBoardLine)
    return std::to_string(line.size()) + " characters, more than " + std::to_string(kLongestBoardLine) +
           ": a longer line runs off the screen";
  return {};
}

std::string board_handle_fault(std::string_view handle) {
  if (const int c = first_unprintable(handle); c >= 0)
    return "character " + std::to_string(c) + " is not printable ASCII (32 to 126)";
  // The length must match exactly, since the loader cuts the handle at fixed positions.
  if (handle.size() != kHandleLength)
    return std::to_string(handle.size()) + " characters, not " + std::to_string(kHandleLength);
  return {};
}

}  // namespace content
