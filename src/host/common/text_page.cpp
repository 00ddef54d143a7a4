// Text cells straight into packed pixels through the VGA's text rasteriser
// (platform/text_raster.h), a row at a time.
#include "host/common/text_page.h"

#include <algorithm>
#include <cstring>

#include "platform/text_display.h"
#include "platform/text_raster.h"

namespace host {

bool TextPage::update(const pc::DisplayState& frame, const std::array<std::uint32_t, 256>& dac_packed) {
  Look look;
  look.mode = frame.mode;
  for (unsigned c = 0; c < 16; ++c) look.colours[c] = dac_packed[pc::text_colour_dac_entry(c)];
  look.text = frame.text;
  // The cursor and the blink phase count only where they show; a new blink
  // phase redraws only the rows that hold blinking cells.
  const unsigned columns = pc::text_columns(frame.mode);
  std::array<bool, kLines / 16> row_blinks{};
  bool blinks = false;
  for (unsigned row = 0; row < row_blinks.size(); ++row) {
    for (unsigned col = 0; col < columns && !row_blinks[row]; ++col) {
      row_blinks[row] = (frame.text[2 * (row * columns + col) + 1] & 0x80) != 0;
    }
    blinks = blinks || row_blinks[row];
  }
  look.cells.blink_off = blinks && pc::text_blink_off(frame.frame);
  look.cells.cursor_on = pc::cursor_shown(frame.cursor_start, frame.frame);
  if (look.cells.cursor_on) {
    look.cells.cursor_row = frame.cursor_row;
    look.cells.cursor_column = frame.cursor_column;
    look.cells.cursor_first = pc::cursor_first_line(frame.cursor_start);
    look.cells.cursor_last = pc::cursor_last_line(frame.cursor_end);
  }
  if (drawn_ && look == look_) return false;
  // Only the rows that look different are drawn again: those whose cells
  // changed, those the cursor leaves or enters, and on a new blink phase
  // those with blinking cells.
  const bool all = !drawn_ || look.mode != look_.mode || look.colours != look_.colours;
  const pc::TextLook &now = look.cells, &was = look_.cells;
  const bool blink_flipped = now.blink_off != was.blink_off;
  const bool cursor_moved = now.cursor_on != was.cursor_on || now.cursor_row != was.cursor_row ||
                            now.cursor_column != was.cursor_column || now.cursor_first != was.cursor_first ||
                            now.cursor_last != was.cursor_last;
  const unsigned count = kLines / 16;
  const std::size_t n = 2 * columns;
  auto same = [&](unsigned new_row, unsigned old_row) {
    return std::memcmp(&look.text[2 * new_row * columns], &look_.text[2 * old_row * columns], n) == 0;
  };
  // The pixels a row had are still right for it when neither the cursor
  // nor (for rows that blink) the blink phase changed what it shows.
  auto keeps_look = [&](unsigned new_row, unsigned old_row) {
    return !(blink_flipped && row_blinks[new_row]) && !(now.cursor_on && now.cursor_row == new_row) &&
           !(was.cursor_on && was.cursor_row == old_row);
  };
  // Text moved up or down by a row (the scroller's window copy): the rows
  // that only moved are moved in the page, not drawn again.
  int shift = 0;
  if (!all) {
    for (const int s : {1, -1}) {
      unsigned moved = 0;
      for (unsigned row = 0; row < count; ++row) {
        const int from = static_cast<int>(row) + s;
        if (from >= 0 && from < static_cast<int>(count) && !same(row, row) && same(row, static_cast<unsigned>(from))) {
          ++moved;
        }
      }
      if (moved >= 2) {
        shift = s;
        break;
      }
    }
  }
  std::array<bool, kLines / 16> rows{}, moved{};
  for (unsigned row = 0; row < count; ++row) {
    const int from = static_cast<int>(row) + shift;
    if (shift != 0 && from >= 0 && from < static_cast<int>(count) && !same(row, row) &&
        same(row, static_cast<unsigned>(from)) && keeps_look(row, static_cast<unsigned>(from))) {
      moved[row] = true;
      continue;
    }
    rows[row] =
        all || (blink_flipped && row_blinks[row]) || !same(row, row) ||
        (cursor_moved && ((now.cursor_on && now.cursor_row == row) || (was.cursor_on && was.cursor_row == row)));
  }
  look_ = look;
  drawn_ = true;
  rows_drawn_ = rows;
  rows_moved_ = moved;
  shift_ = shift;
  // Each moved row reads a row not yet written over: upwards in turn when
  // the text moved up, downwards when it moved down.
  for (unsigned i = 0; i < count; ++i) {
    const unsigned row = row_in_move_order(i);
    if (!moved[row]) continue;
    const std::size_t line = static_cast<std::size_t>(kWidth) * 16;
    std::memcpy(pixels_.data() + row * line,
                pixels_.data() + static_cast<std::size_t>(static_cast<int>(row) + shift) * line,
                line * sizeof(std::uint32_t));
  }
  for (unsigned row = 0; row < count; ++row) {
    if (rows[row]) draw_row(row);
  }
  return true;
}

void TextPage::draw_row(unsigned text_row) {
  const unsigned columns = pc::text_columns(look_.mode);
  for (unsigned line = text_row * 16; line < text_row * 16 + 16; ++line) {
    pc::raster_text_line(look_.text, columns, look_.cells, look_.colours, line,
                         reinterpret_cast<std::uint8_t*>(pixels_.data() + static_cast<std::size_t>(line) * kWidth));
  }
}

}  // namespace host
