// A text frame's pixels for the window and the browser page, packed in the
// target's format. The whole page of 27 rows (432 scan lines) is drawn at
// once, so that the preset row scan (0 to 31) only chooses which 400 lines
// are seen: the text screen's scrolling, one scan line a retrace, costs no
// drawing. The page is drawn again only when what it shows changes: the
// text, its colours, the cursor, or the blink phase when something on the
// page blinks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/text_raster.h"

namespace host {

class TextPage {
 public:
  static constexpr int kWidth = 720;
  static constexpr int kLines = 432;  // 27 rows of 16 scan lines
  static constexpr int kVisibleLines = 400;

  // Brings the page up to date with a text frame, whose 256 DAC entries are
  // given packed in the target's format; true when it had to be drawn.
  bool update(const pc::DisplayState& frame, const std::array<std::uint32_t, 256>& dac_packed);
  // The first of the 400 lines (kWidth pixels each) that the frame shows.
  const std::uint32_t* visible(const pc::DisplayState& frame) const {
    return pixels_.data() + static_cast<std::size_t>(frame.preset_row_scan & 0x1F) * kWidth;
  }
  // The whole page, kLines lines of kWidth pixels.
  const std::uint32_t* pixels() const { return pixels_.data(); }
  // Which of the 27 rows the last update that drew anything drew.
  const std::array<bool, kLines / 16>& rows_drawn() const { return rows_drawn_; }
  // Which rows it moved instead, each from row + moved_by() (+1 when the
  // text moved up a row, -1 down), in the order row_in_move_order gives;
  // the moves come before the drawing.
  const std::array<bool, kLines / 16>& rows_moved() const { return rows_moved_; }
  int moved_by() const { return shift_; }
  // The i-th row in the order the moves are made.
  unsigned row_in_move_order(unsigned i) const { return shift_ > 0 ? i : kLines / 16 - 1 - i; }

 private:
  // What the page's pixels depend on.
  struct Look {
    std::uint8_t mode = 0xFF;
    pc::TextLook cells;  // the blink phase (when something blinks) and the cursor (when shown)
    std::array<std::uint32_t, 16> colours{};
    std::array<std::uint8_t, 8192> text{};
    bool operator==(const Look&) const = default;
  };
  // Draws the 16 scan lines of one of the page's 27 rows.
  void draw_row(unsigned text_row);

  Look look_;
  bool drawn_ = false;
  std::array<bool, kLines / 16> rows_drawn_{};
  std::array<bool, kLines / 16> rows_moved_{};
  int shift_ = 0;
  std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(static_cast<std::size_t>(kWidth) * kLines);
};

}  // namespace host
