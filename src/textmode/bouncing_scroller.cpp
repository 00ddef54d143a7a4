// Owns the bouncing scroller's position and direction. The fine movement is
// the CRT controller's preset row scan, one scan line per retrace; the coarse
// movement is a fresh window of TextScreen copied into the text memory once a
// row.
#include "textmode/bouncing_scroller.h"

#include "assets/assets.h"
#include "base/loop_counter.h"
#include "base/retrace.h"
#include "base/screen_modes.h"
#include "platform/console.h"
#include "platform/ports.h"
#include "textmode/crunched_screen.h"

std::int16_t TopRow;           // the TextScreen row at the top of the text memory
std::uint8_t ScrollDirection;  // 1 forward, 0 backward

void reset_scroller_state() {
  TopRow = 0;
  ScrollDirection = 0;
}

namespace {

constexpr std::uint16_t kCrtcIndexPort = 0x3D4;
constexpr std::uint16_t kCrtcDataPort = 0x3D5;
constexpr std::uint8_t kPresetRowScan = 8;  // CRT controller register index

constexpr std::uint8_t kForward = 1;
constexpr std::uint8_t kBackward = 0;

constexpr std::uint16_t kTextSegment = 0xB800;
constexpr unsigned kRowBytes = 160;      // 80 cells of character and attribute
constexpr unsigned kWindowBytes = 4200;  // 26 rows and the first 20 cells of a 27th

constexpr std::int16_t kFirstTurningRow = 1;  // below this the text turns forward
constexpr std::int16_t kLastTurningRow = 18;  // above this it turns backward

void set_preset_row_scan(std::uint8_t lines) {
  pc::port_write(kCrtcIndexPort, kPresetRowScan);
  pc::port_write(kCrtcDataPort, lines);
}

// One row: the preset for the row's first refresh, the window copy, then one
// preset write per retrace (1 to 16 forward, 15 to 1 backward), then the next
// top row and, at either end of the path, the turn.
void make_row_step() {
  set_preset_row_scan(ScrollDirection == kForward ? 1 : 15);
  pc::block_move(&TextScreen[static_cast<unsigned>(TopRow) * kRowBytes], pc::real_memory(kTextSegment, 0),
                 kWindowBytes);
  if (ScrollDirection == kForward) {
    for (LoopCounter = 1; LoopCounter <= 16; ++LoopCounter) {
      wait_for_vertical_retrace();
      set_preset_row_scan(static_cast<std::uint8_t>(LoopCounter & 0xFF));
    }
    ++TopRow;
  } else {
    for (LoopCounter = 15; LoopCounter >= 1; --LoopCounter) {
      wait_for_vertical_retrace();
      set_preset_row_scan(static_cast<std::uint8_t>(LoopCounter & 0xFF));
    }
    --TopRow;
  }
  if (TopRow < kFirstTurningRow) ScrollDirection = kForward;
  if (TopRow > kLastTurningRow) ScrollDirection = kBackward;
}

}  // namespace

void bounce_text_screen() {
  hide_cursor();
  decode_crunched_screen(CrunchedScreen, TextScreen, CrunchedScreenLength);
  ScrollDirection = kForward;
  TopRow = 0;
  do {
    make_row_step();
  } while (!pc::key_waiting());
  pc::read_key();
  show_cursor();
  pc::set_text_mode(1);
  pc::set_text_mode(3);
}
