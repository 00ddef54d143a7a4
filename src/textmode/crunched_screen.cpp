// Owns TextScreen and the decoder of the crunched screen encoding: bytes 0-15
// set the foreground, 16-23 the background, 24 starts the next row, 25 and 26
// are space and character runs, 27 toggles blink, 28-31 do nothing, and
// everything from 32 up is a character of its own.
#include "textmode/crunched_screen.h"

std::uint8_t TextScreen[kTextScreenSize];  // the decoded 50-row screen the scroller shows

void reset_text_screen() {
  for (std::uint8_t& byte : TextScreen) byte = 0;
}

namespace {

constexpr std::size_t kRowBytes = 160;  // 80 cells of character and attribute

constexpr std::uint8_t kLastForegroundCode = 15;
constexpr std::uint8_t kLastBackgroundCode = 23;
constexpr std::uint8_t kLineCode = 24;
constexpr std::uint8_t kSpaceRunCode = 25;
constexpr std::uint8_t kCharacterRunCode = 26;
constexpr std::uint8_t kBlinkToggleCode = 27;
constexpr std::uint8_t kFirstLiteral = 32;

// Writes count cells of (character, attribute) from output on; the cells that
// do not fit in the destination are dropped. Returns the new output offset.
std::size_t write_cells(std::uint8_t* destination, std::size_t destination_size, std::size_t output, unsigned count,
                        std::uint8_t character, std::uint8_t attribute) {
  for (unsigned i = 0; i < count; ++i) {
    if (output + 2 <= destination_size) {
      destination[output] = character;
      destination[output + 1] = attribute;
    }
    output += 2;
  }
  return output;
}

}  // namespace

void decode_crunched_screen(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t length,
                            std::size_t destination_size) {
  std::uint8_t attribute = 0;
  std::size_t row_start = 0;  // offsets rather than pointers: they may run past the end
  std::size_t output = 0;
  std::size_t next = 0;
  while (next < length) {
    const std::uint8_t code = source[next++];
    if (code <= kLastForegroundCode) {
      attribute = static_cast<std::uint8_t>((attribute & 0xF0) | code);
    } else if (code <= kLastBackgroundCode) {
      attribute = static_cast<std::uint8_t>((attribute & 0x8F) | ((code - 16) << 4));
    } else if (code == kLineCode) {
      row_start += kRowBytes;
      output = row_start;
    } else if (code == kSpaceRunCode) {
      if (next >= length) return;  // the count lies beyond the block
      const unsigned count = source[next++] + 1u;
      output = write_cells(destination, destination_size, output, count, ' ', attribute);
    } else if (code == kCharacterRunCode) {
      if (next + 1 >= length) return;  // the count or the character lies beyond the block
      const unsigned count = source[next++] + 1u;
      const std::uint8_t character = source[next++];
      output = write_cells(destination, destination_size, output, count, character, attribute);
    } else if (code == kBlinkToggleCode) {
      attribute ^= 0x80;
    } else if (code >= kFirstLiteral) {
      output = write_cells(destination, destination_size, output, 1, code, attribute);
    }
    // 28 to 31 mean nothing and take their one byte.
  }
}

void decode_crunched_screen(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t length) {
  decode_crunched_screen(source, destination, length, kTextScreenSize);
}
